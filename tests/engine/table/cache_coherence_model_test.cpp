// The caches between a table and its container agree with what was written: random inserts,
// edits and deletes through one dataset; reads through a second dataset on the same table
// (the shared record page cache, records file cache and BLOB image, its own read-ahead),
// through a reopen in the same store (a retained records file cache) and through a fresh
// store on the same file (mapped views and page checks anew) — each against a plain model.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data_manager_fixture.h"
#include "engine/container/esfs_plain_file_system.h"
#include "engine/container/plain_file_system.h"
#include "engine/table/easy_table.h"
#include "engine/table/field.h"

namespace hv {
namespace {

struct Row {
  std::string titel;
  int n = 0;
  std::string text;  // the memo, stored in BLOB blocks
  bool operator==(const Row&) const = default;
};
using Model = std::map<int, Row>;  // by ID

std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << r.titel << '/' << r.n << "/text of " << r.text.size();
}

struct Variant {
  const char* name;
  bool encrypted;  // the table's records and BLOBs encrypted with its password
  int block_size;  // BLOB block size: small blocks make long values span many
};

void PrintTo(const Variant& v, std::ostream* out) {
  *out << v.name;
}

class CacheCoherenceModelTest : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    testing::PinLocale();
    dir_ = testing::MakeTempDir();
    path_ = dir_ + "/db.hvdb";
    TESFSPlainFileSystem create(path_, true, false, false, dfmNormal, kStoreKindContainer, "");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::unique_ptr<TEasyTable> Table(TSimpleDatabaseStore& store) const {
    auto t = std::make_unique<TEasyTable>("t");
    t->SetDatabaseStore(&store);
    t->SetTableName("t");
    if (GetParam().encrypted) {
      t->SetPassword("sesame");
      t->SetEncrypted(true);
    }
    return t;
  }
  void Create(TSimpleDatabaseStore& store) const {
    auto t = Table(store);
    t->FieldDefs().Add("ID", kFtAutoInc);
    t->FieldDefs().Add("Titel", kFtString, 24);
    t->FieldDefs().Add("n", kFtInteger);
    t->FieldDefs().Add("Text", kFtMemo);
    t->SetBLOBBlockSize(GetParam().block_size);
    t->CreateTable();
  }

  // Every row of `t` read by position (no cursor move), by ID.
  static Model Read(TEasyTable& t) {
    Model out;
    const int id = t.FieldByName("ID").Index();
    const int titel = t.FieldByName("Titel").Index();
    const int n = t.FieldByName("n").Index();
    const int text = t.FieldByName("Text").Index();
    for (int i = 0; i < t.RecordCount(); ++i) {
      out[t.ReadRow(i, id).AsInteger()] = {t.ReadRow(i, titel).ToString(),
                                           t.ReadRow(i, n).AsInteger(),
                                           t.ReadRow(i, text).ToString()};
    }
    return out;
  }

  std::string dir_;
  std::string path_;
};

std::string RandomText(std::mt19937& random, size_t longest) {
  std::string s(std::uniform_int_distribution<size_t>(0, longest)(random), ' ');
  for (char& c : s) c = static_cast<char>('a' + random() % 26);
  return s;
}

void Store(TEasyTable& t, const Row& r) {
  t.FieldByName("Titel").SetAsString(r.titel);
  t.FieldByName("n").SetAsInteger(r.n);
  if (r.text.empty()) {
    t.FieldByName("Text").Clear();
  } else {
    t.FieldByName("Text").SetAsString(r.text);
  }
  t.Post();
}

TEST_P(CacheCoherenceModelTest, ReadsAgreeWithAModelOfTheWrites) {
  std::mt19937 random(20261213);
  Model model;
  {
    TESFSPlainFileSystem files(path_, false, false, false, dfmNormal, kStoreKindContainer, "");
    TSimpleDatabaseStore store(path_, &files);
    Create(store);
    auto writer = Table(store);
    auto reader = Table(store);
    writer->Open();
    reader->Open();
    for (int step = 0; step < 1500; ++step) {
      const int choice = static_cast<int>(random() % 10);
      if (model.empty() || choice < 5) {
        Row r{RandomText(random, 20), static_cast<int>(random() % 100000),
              RandomText(random, random() % 4 == 0 ? 3000 : 40)};
        writer->Append();
        Store(*writer, r);
        model[writer->FieldByName("ID").AsInteger()] = r;
      } else {
        auto it = model.begin();
        std::advance(it, static_cast<long>(random() % model.size()));
        ASSERT_TRUE(writer->Locate("ID", it->first));
        if (choice < 8) {
          Row& r = it->second;
          r.n = static_cast<int>(random() % 100000);
          if (random() % 2 == 0) r.text = RandomText(random, 3000);
          writer->Edit();
          Store(*writer, r);
        } else {
          writer->Delete();
          model.erase(it);
        }
      }
      if (step % 50 == 49) {
        SCOPED_TRACE("step " + std::to_string(step));
        reader->Refresh();
        ASSERT_EQ(Read(*reader), model);
      }
      if (step % 500 == 499) {
        // Reopened in the same store: it takes over what the last close left behind.
        writer->Close();
        reader->Close();
        writer->Open();
        reader->Open();
        ASSERT_EQ(Read(*reader), model);
      }
    }
    reader->Close();
    writer->Close();
  }
  // A fresh store on the file reads every page anew.
  TESFSPlainFileSystem files(path_, false, false, false, dfmNormal, kStoreKindContainer, "");
  TSimpleDatabaseStore store(path_, &files);
  auto t = Table(store);
  t->Open();
  EXPECT_EQ(Read(*t), model);
}

INSTANTIATE_TEST_SUITE_P(Tables, CacheCoherenceModelTest,
                         ::testing::Values(Variant{"plain", false, 512},
                                           Variant{"encrypted", true, 4096}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hv
