// Definition statements run over a table directory: CREATE TABLE with its elements, the
// existing-table error, DROP TABLE, CREATE and DROP INDEX, and the re-raised engine errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/container/plain_file_system.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/table/data_manager.h"
#include "engine/table/index_header.h"
#include "engine/table/table_exception.h"
#include "tests/engine/table/data_manager_fixture.h"

namespace hv {
namespace {

class SqlDdlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::PinLocale();
    dir_ = testing::MakeTempDir();
    disk_ = std::make_unique<TDiskPlainFileSystem>(dir_);
    db_ = std::make_unique<TSimpleDatabaseStore>(dir_, disk_.get());
  }
  void TearDown() override {
    db_.reset();
    disk_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  int Exec(std::string_view sql) { return ExecSQL(*db_, sql); }
  int ErrorOf(std::string_view sql, std::string* message = nullptr) {
    try {
      Exec(sql);
    } catch (const ETblException& e) {
      if (message) *message = e.what();
      return e.NativeError();
    }
    return 0;
  }
  bool FileExists(const std::string& name) {
    return std::filesystem::exists(std::filesystem::path(dir_) / name);
  }

  // Runs `check` on the opened table.
  template <typename Check>
  void WithTable(const std::string& table, const std::string& password, Check check) {
    TDataManagerClientSettings client;
    client.password = password;
    TEasyDataManager* m = aaGetDataManager(table, db_.get());
    const int rc = m->ConnectDataset(client);
    if (rc != kOpenTableOK) {
      aaReleaseDataManager(m);
      FAIL() << "open result " << rc;
    }
    check(*m);
    aaDisconnectDataset(m, client);
  }

  std::string dir_;
  std::unique_ptr<TDiskPlainFileSystem> disk_;
  std::unique_ptr<TSimpleDatabaseStore> db_;
};

std::vector<std::string> IndexNames(TEasyDataManager& m) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < m.Indexes().Count(); ++i)
    names.push_back(m.Indexes().Header(i).IndexName);
  return names;
}

TEST_F(SqlDdlTest, CreateTableWithColumnsAndOptions) {
  Exec(
      "create table cheat (ID autoinc, Titel string(100) not null, rate integer, "
      "AponDate float, Note memo, Pic blob, password 'pw', blobcompressionlevel fastest, "
      "blobblocksize 1024, noautoindexes)");
  EXPECT_TRUE(FileExists("cheat.dat"));
  EXPECT_TRUE(FileExists("cheat.bdf"));
  WithTable("cheat", "pw", [](TEasyDataManager& m) {
    const TTableHeaders& h = m.Headers();
    ASSERT_EQ(h.fields.size(), 5u);  // the AutoInc field is the record ID
    EXPECT_EQ(h.header.AutoIncFieldName, "ID");
    EXPECT_EQ(h.fields[0].FieldName, "Titel");
    EXPECT_EQ(h.fields[0].FieldType, kFtString);
    EXPECT_EQ(h.fields[0].Required, 1);
    EXPECT_EQ(h.fields[1].FieldType, kFtInteger);
    EXPECT_EQ(h.fields[1].Required, 0);
    EXPECT_EQ(h.fields[3].FieldType, kFtMemo);
    EXPECT_EQ(h.fields[4].FieldType, kFtBlob);
    EXPECT_EQ(h.header.Encrypted, 1);
    EXPECT_EQ(h.header.BLOBCompressionLevel, 1);
    // without automatic indexes there is no per-field index
    const std::vector<std::string> names = IndexNames(m);
    EXPECT_EQ(std::find(names.begin(), names.end(), "@Titel"), names.end());
  });
  // the table password is required to open it
  TDataManagerClientSettings client;
  TEasyDataManager* m = aaGetDataManager("cheat", db_.get());
  EXPECT_EQ(m->ConnectDataset(client), kOpenNoPassword);
  aaReleaseDataManager(m);
}

TEST_F(SqlDdlTest, AutoIndexesAndPrimaryKey) {
  Exec(
      "create table own (Titel varchar(40), rate smallint, primary key (Titel, rate), "
      "autoindexes)");
  WithTable("own", "", [](TEasyDataManager& m) {
    const std::vector<std::string> names = IndexNames(m);
    EXPECT_NE(std::find(names.begin(), names.end(), "@Titel"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "@@Titel"), names.end());
    int primary = -1;
    for (int32_t i = 0; i < m.Indexes().Count(); ++i)
      if (m.Indexes().Header(i).IndexOptions & kIndexPrimary) primary = i;
    ASSERT_GE(primary, 0);
    const IndexHeaderType& pk = m.Indexes().Header(primary);
    EXPECT_EQ(pk.IndexName.rfind("PK_Titel", 0), 0u) << pk.IndexName;
    EXPECT_GE(pk.KeyFieldCount, 2);
  });
}

TEST_F(SqlDdlTest, CreateOnExistingTableRaises2117AndKeepsIt) {
  Exec("create table t (a integer)");
  std::string message;
  EXPECT_EQ(ErrorOf("create table t (b string(5))", &message), 2117);
  EXPECT_EQ(message, "Cannot create table. Table 't' already exists - Native error: 02117");
  WithTable("t", "", [](TEasyDataManager& m) {
    ASSERT_EQ(m.Headers().fields.size(), 1u);
    EXPECT_EQ(m.Headers().fields[0].FieldName, "a");
  });
}

TEST_F(SqlDdlTest, EngineErrorsAreRaisedAs2014And2033) {
  std::string message;
  EXPECT_EQ(ErrorOf("create table t (a string(0))", &message), 2014);
  EXPECT_EQ(message,
            "Error creating table: 'Error in TEasyDataManager.CreateTable - illegal string size "
            "!' - Native error: 02014");
  // two columns of one name would make a table whose second column cannot be reached
  EXPECT_EQ(ErrorOf("create table t (a integer, A string(4))", &message), 2014);
  EXPECT_FALSE(FileExists("t.dat"));
  EXPECT_EQ(ErrorOf("drop table nosuch", &message), 2033);
  EXPECT_EQ(message.rfind("Error dropping table: '", 0), 0u) << message;
}

TEST_F(SqlDdlTest, DropTableRemovesItsFiles) {
  Exec("create table t (a integer, m memo); create table u (a integer)");
  EXPECT_TRUE(FileExists("t.dat"));
  EXPECT_TRUE(FileExists("t.bif"));
  Exec("drop table t");
  EXPECT_FALSE(FileExists("t.dat"));
  EXPECT_FALSE(FileExists("t.idx"));
  EXPECT_FALSE(FileExists("t.bif"));
  EXPECT_TRUE(FileExists("u.dat"));
}

TEST_F(SqlDdlTest, CreateAndDropIndex) {
  Exec("create table t (a integer, b string(10), c float)");
  Exec("create unique index ix on t (b desc nocase, a)");
  WithTable("t", "", [](TEasyDataManager& m) {
    const int32_t no = m.Indexes().FindIndex("IX");
    ASSERT_GE(no, 0);
    const IndexHeaderType& h = m.Indexes().Header(no);
    EXPECT_EQ(h.IndexOptions & kIndexUnique, kIndexUnique);
    EXPECT_TRUE(h.CaseInsensitiveBit(0));
    EXPECT_FALSE(h.AscendingBit(0));
    EXPECT_FALSE(h.CaseInsensitiveBit(1));
    EXPECT_TRUE(h.AscendingBit(1));
  });
  Exec("drop index t.ix");
  WithTable("t", "", [](TEasyDataManager& m) { EXPECT_LT(m.Indexes().FindIndex("ix"), 0); });
  EXPECT_EQ(ErrorOf("create index j on nosuch (a)"), 4);
}

TEST_F(SqlDdlTest, StatementsBeforeAFailingOneKeepTheirEffect) {
  EXPECT_THROW(Exec("create table a (x integer); create table a (y integer); "
                    "create table b (x integer)"),
               ETblException);
  EXPECT_TRUE(FileExists("a.dat"));
  EXPECT_FALSE(FileExists("b.dat"));
}

}  // namespace
}  // namespace hv
