// Text outside Windows-1252 in SQL literals: a WideString field keeps every character, a
// String field narrows (a character without a Windows-1252 form is stored as '?') and the
// loss is counted; comparisons in WHERE see the stored values, with and without an index.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/container/plain_file_system.h"
#include "engine/sql/easy_query.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/table/field.h"
#include "engine/table/text_narrowing.h"
#include "tests/engine/table/pinned_locale.h"

namespace hv {
namespace {

struct TextCase {
  const char* literal;   // as written in the statement (UTF-8)
  const char* narrowed;  // as a String field stores it
};

// CJK, Greek with a '?' of its own, a character outside the BMP (two UTF-16 units), and
// text Windows-1252 holds (the euro sign is one of its bytes).
const std::vector<TextCase> kTexts = {
    {"漢字", "??"},
    {"Ωmega?", "?mega?"},
    {"a😀b", "a?b"},
    {"café €5?", "café €5?"},
};

bool Lossy(const TextCase& c) {
  return std::string(c.literal) != c.narrowed;
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

class SqlWideTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::PinLocale();
    static int databases = 0;
    const std::string path = "wide" + std::to_string(++databases);
    files_ = std::make_unique<TMemoryPlainFileSystem>(path);
    store_ = std::make_unique<TSimpleDatabaseStore>(path, files_.get());
    ExecSQL(*store_, "create table t (a integer, w widestring(40), s string(20))");
  }

  // The rows of a query, each field's text joined by "|".
  std::vector<std::string> Rows(const std::string& sql) {
    TEasyQuery query;
    query.SetDatabaseStore(store_.get());
    query.SetSQLText(sql);
    query.Open();
    std::vector<std::string> rows;
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      for (int i = 0; i < query.FieldCount(); ++i) {
        row += (i ? "|" : "") + (query.Fields(i).IsNull() ? "NULL" : query.Fields(i).AsString());
      }
      rows.push_back(row);
    }
    query.Close();
    return rows;
  }

  // Runs `sql` and returns how many values lost characters.
  uint64_t Losses(const std::string& sql) {
    const TNarrowingLossWatch watch;
    ExecSQL(*store_, sql);
    return watch.Count();
  }

  std::unique_ptr<TMemoryPlainFileSystem> files_;
  std::unique_ptr<TSimpleDatabaseStore> store_;
};

TEST(TextNarrowingTest, FitsWindows1252TellsLostCharacters) {
  EXPECT_TRUE(FitsWindows1252(""));
  EXPECT_TRUE(FitsWindows1252("plain ? text"));
  EXPECT_TRUE(FitsWindows1252("Ærø €"));
  EXPECT_FALSE(FitsWindows1252("Ā"));
  EXPECT_FALSE(FitsWindows1252("?漢"));
  EXPECT_FALSE(FitsWindows1252("😀"));
}

TEST_F(SqlWideTextTest, InsertAndUpdateKeepWideTextAndNarrowStrings) {
  int a = 0;
  for (const TextCase& c : kTexts) {
    const std::string id = std::to_string(++a);
    const std::string text = Quoted(c.literal);
    EXPECT_EQ(Losses("insert into t (a, w, s) values (" + id + ", " + text + ", " + text + ")"),
              Lossy(c) ? 1u : 0u)
        << c.literal;
    EXPECT_EQ(Rows("select w, s from t where a = " + id),
              std::vector<std::string>{std::string(c.literal) + "|" + c.narrowed});
    // UPDATE writes the same way, here over other text first.
    ExecSQL(*store_, "update t set w = 'x', s = 'x' where a = " + id);
    EXPECT_EQ(Losses("update t set w = " + text + ", s = " + text + " where a = " + id),
              Lossy(c) ? 1u : 0u)
        << c.literal;
    EXPECT_EQ(Rows("select w, s from t where a = " + id),
              std::vector<std::string>{std::string(c.literal) + "|" + c.narrowed});
  }
  // A WideString copied into a String field narrows there, once per value that loses.
  EXPECT_EQ(Losses("update t set s = w"), 3u);
  // Reading and comparing narrow nothing.
  EXPECT_EQ(Losses("select * from t where w = '漢字' or s = '漢字'"), 0u);
}

TEST_F(SqlWideTextTest, WhereComparesWithTheStoredText) {
  int a = 0;
  for (const TextCase& c : kTexts) {
    const std::string text = Quoted(c.literal);
    ExecSQL(*store_, "insert into t (a, w, s) values (" + std::to_string(++a) + ", " + text + ", " +
                         text + ")");
  }
  for (const bool indexed : {false, true}) {
    if (indexed) ExecSQL(*store_, "create index tw on t (w); create index ts on t (s)");
    a = 0;
    for (const TextCase& c : kTexts) {
      const std::vector<std::string> row = {std::to_string(++a)};
      const std::vector<std::string> none;
      const std::string text = Quoted(c.literal);
      EXPECT_EQ(Rows("select a from t where w = " + text), row) << c.literal << indexed;
      EXPECT_EQ(Rows("select a from t where w <> " + text).size(), kTexts.size() - 1);
      // The String field holds the narrowed text: the full text is not there.
      EXPECT_EQ(Rows("select a from t where s = " + text), Lossy(c) ? none : row)
          << c.literal << indexed;
      EXPECT_EQ(Rows("select a from t where s = " + Quoted(c.narrowed)), row)
          << c.literal << indexed;
      EXPECT_EQ(Rows("select a from t where w in ('none', " + text + ")"), row) << c.literal;
    }
    EXPECT_EQ(Rows("select a from t where w like 'Ω%'"), std::vector<std::string>{"2"});
  }
}

TEST_F(SqlWideTextTest, SelectListKeepsWideText) {
  ExecSQL(*store_, "insert into t (a, w) values (1, 'Ωmega')");
  EXPECT_EQ(Rows("select '漢字' as k, upper(w) as u, w || '😀' as c from t"),
            std::vector<std::string>{"漢字|ΩMEGA|Ωmega😀"});
}

}  // namespace
}  // namespace hv
