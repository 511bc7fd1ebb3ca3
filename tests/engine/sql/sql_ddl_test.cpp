// Definition statements run over a table directory: CREATE TABLE with its elements, the
// existing-table error, DROP TABLE, CREATE and DROP INDEX, and the re-raised engine errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/container/plain_file_system.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/table/blob_store.h"
#include "engine/table/data_manager.h"
#include "engine/table/easy_table.h"
#include "engine/table/field.h"
#include "engine/table/field_defs.h"
#include "engine/table/index_header.h"
#include "engine/table/table_exception.h"
#include "tests/engine/table/data_manager_fixture.h"

namespace hv {
namespace {

// Each test gets a fresh temporary directory, a disk file system on it and a database store over
// both; ExecSQL runs statement scripts against that store.
class SqlDdlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::PinLocale();
    dir_ = testing::MakeTempDir();
    disk_ = std::make_unique<TDiskPlainFileSystem>(dir_);
    db_ = std::make_unique<TSimpleDatabaseStore>(dir_, disk_.get());
  }
  // db_ is reset first because the store was made with a pointer to disk_; the error_code form of
  // remove_all keeps a failed removal from throwing.
  void TearDown() override {
    db_.reset();
    disk_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Returns ExecSQL's result, which for an UPDATE is the number of changed rows.
  int Exec(std::string_view sql) { return ExecSQL(*db_, sql); }
  // Gives 0 when the script succeeds, else the native error code of the ETblException, copying its
  // message when a pointer is passed; other exception types are not caught.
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
    // On a failed connect the manager is released rather than disconnected, and FAIL returns from
    // this helper so check never runs.
    TEasyDataManager* m = aaGetDataManager(table, db_.get());
    const int rc = m->ConnectDataset(client);
    if (rc != kOpenTableOK) {
      aaReleaseDataManager(m);
      FAIL() << "open result " << rc;
    }
    check(*m);
    aaDisconnectDataset(m, client);
  }

  // The values of `fields` (";"-separated) per row in record order, joined by ":".
  std::vector<std::string> Rows(const std::string& table_name, const std::string& fields,
                                const std::string& password = {}) {
    // Reads through TEasyTable as a client would, splitting fields with SplitFieldNames:
    // "ID;Titel" gives rows such as "5:next".
    TEasyTable table;
    table.SetDatabaseStore(db_.get());
    table.SetTableName(table_name);
    table.SetPassword(password);
    table.Open();
    std::vector<std::string> rows;
    for (table.First(); !table.Eof(); table.Next()) {
      std::string row;
      for (const std::string& f : SplitFieldNames(fields)) {
        if (!row.empty()) row += ":";
        // A null value comes out as empty text, as in "2:Quake:2:" for a row with no note.
        row += table.FieldByName(f).Value().ToString();
      }
      rows.push_back(row);
    }
    table.Close();
    return rows;
  }

  std::string dir_;
  std::unique_ptr<TDiskPlainFileSystem> disk_;
  std::unique_ptr<TSimpleDatabaseStore> db_;
};

// Names in the order of the index list.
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
      "blobblocksize 1024, lastautoinc 41, noautoindexes)");
  EXPECT_TRUE(FileExists("cheat.dat"));
  EXPECT_TRUE(FileExists("cheat.bdf"));
  WithTable("cheat", "pw", [](TEasyDataManager& m) {
    const TTableHeaders& h = m.Headers();
    // Only five of the six columns are fields: the autoinc column is the record ID named in the
    // header, so Titel is fields[0] and Note is fields[3].
    ASSERT_EQ(h.fields.size(), 5u);  // the AutoInc field is the record ID
    EXPECT_EQ(h.header.AutoIncFieldName, "ID");
    EXPECT_EQ(h.fields[0].FieldName, "Titel");
    EXPECT_EQ(h.fields[0].FieldType, kFtString);
    EXPECT_EQ(h.fields[0].Required, 1);
    EXPECT_EQ(h.fields[1].FieldType, kFtInteger);
    EXPECT_EQ(h.fields[1].Required, 0);
    EXPECT_EQ(h.fields[3].FieldType, kFtMemo);
    EXPECT_EQ(h.fields[4].FieldType, kFtBlob);
    // PASSWORD encrypts the table, FASTEST is stored as compression level 1, and LASTAUTOINC is
    // kept as given.
    EXPECT_EQ(h.header.Encrypted, 1);
    EXPECT_EQ(h.header.BLOBCompressionLevel, 1);
    EXPECT_EQ(h.header.LastAutoInc, 41);
    ASSERT_NE(m.BLOBs(), nullptr);
    EXPECT_EQ(m.BLOBs()->BlockSize(), 1024);
    // without automatic indexes there is no per-field index
    const std::vector<std::string> names = IndexNames(m);
    // With NOAUTOINDEXES there is no "@Titel" index.
    EXPECT_EQ(std::find(names.begin(), names.end(), "@Titel"), names.end());
  });
  // the table password is required to open it
  TDataManagerClientSettings client;
  TEasyDataManager* m = aaGetDataManager("cheat", db_.get());
  EXPECT_EQ(m->ConnectDataset(client), kOpenNoPassword);
  aaReleaseDataManager(m);
}

TEST_F(SqlDdlTest, LastAutoIncGivesTheNextRecordID) {
  // LASTAUTOINC 99 makes the first inserted record ID 100.
  Exec("create table t (ID autoinc, a integer, lastautoinc 99)");
  Exec("insert into t (a) values (1)");
  EXPECT_EQ(Rows("t", "ID"), (std::vector<std::string>{"100"}));
  // without the element the first record is 1
  Exec("create table u (ID autoinc, a integer)");
  Exec("insert into u (a) values (1)");
  EXPECT_EQ(Rows("u", "ID"), (std::vector<std::string>{"1"}));
}

TEST_F(SqlDdlTest, AutoIndexesAndPrimaryKey) {
  Exec(
      "create table own (Titel varchar(40), rate smallint, primary key (Titel, rate), "
      "autoindexes)");
  WithTable("own", "", [](TEasyDataManager& m) {
    const std::vector<std::string> names = IndexNames(m);
    // AUTOINDEXES gives both an "@Titel" and an "@@Titel" index.
    EXPECT_NE(std::find(names.begin(), names.end(), "@Titel"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "@@Titel"), names.end());
    int primary = -1;
    for (int32_t i = 0; i < m.Indexes().Count(); ++i)
      if (m.Indexes().Header(i).IndexOptions & kIndexPrimary) primary = i;
    ASSERT_GE(primary, 0);
    const IndexHeaderType& pk = m.Indexes().Header(primary);
    // rfind with position 0 is a prefix test: the primary index name starts with "PK_Titel" and
    // its tail is not checked.
    EXPECT_EQ(pk.IndexName.rfind("PK_Titel", 0), 0u) << pk.IndexName;
    // Only a lower bound is checked for the key field count.
    EXPECT_GE(pk.KeyFieldCount, 2);
  });
}

TEST_F(SqlDdlTest, CreateOnExistingTableRaises2117AndKeepsIt) {
  Exec("create table t (a integer)");
  std::string message;
  // The table is kept as it was: the failed CREATE did not replace its one field "a".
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
  // Engine failures during CREATE are wrapped in "Error creating table: '...'" with code 2014.
  EXPECT_EQ(message,
            "Error creating table: 'Error in TEasyDataManager.CreateTable - illegal string size "
            "!' - Native error: 02014");
  // two columns of one name would make a table whose second column cannot be reached
  EXPECT_EQ(ErrorOf("create table t (a integer, A string(4))", &message), 2014);
  EXPECT_FALSE(FileExists("t.dat"));
  EXPECT_EQ(ErrorOf("drop table nosuch", &message), 2033);
  EXPECT_EQ(message.rfind("Error dropping table: '", 0), 0u) << message;
}

TEST_F(SqlDdlTest, DropOfATableInUseRaises2033AndKeepsIt) {
  Exec("create table t (a integer); insert into t values (1)");
  TEasyTable open;
  open.SetDatabaseStore(db_.get());
  open.SetTableName("t");
  open.Open();
  std::string message;
  // A table open in a TEasyTable is busy: DROP fails with 2033 and ALTER with 2047, and the row
  // survives once the table is closed.
  EXPECT_EQ(ErrorOf("drop table t", &message), 2033);
  EXPECT_EQ(message,
            "Error dropping table: 'TEasyDataSet.InternalDeleteTable - Table is busy, table t' - "
            "Native error: 02033");
  EXPECT_EQ(ErrorOf("alter table t add (b integer)"), 2047);
  open.Close();
  EXPECT_EQ(Rows("t", "a"), (std::vector<std::string>{"1"}));
}

TEST_F(SqlDdlTest, MemoryTablesLiveBesideTheFiles) {
  // MEMORY names an in-memory table: no file is written, and duplicate CREATE, ALTER and UPDATE
  // behave as for file tables.
  Exec(
      "create table memory m (ID autoinc, a integer, lastautoinc 9); "
      "insert into memory m (a) values (5)");
  EXPECT_FALSE(FileExists("m.dat"));
  EXPECT_EQ(ErrorOf("create table memory m (a integer)"), 2117);
  Exec("alter table memory m add (b string(4))");
  EXPECT_EQ(Exec("update memory m set b = 'x' where a = 5"), 1);
  {
    TEasyTable table;
    table.SetDatabaseStore(db_.get());
    // SetInMemory is needed to open the memory table; its ID 10 follows LASTAUTOINC 9.
    table.SetInMemory(true);
    table.SetTableName("m");
    table.Open();
    table.First();
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 10);
    EXPECT_EQ(table.FieldByName("b").AsString(), "x");
    table.Close();
  }
  Exec("drop table memory m");
  // The first DROP removed the memory table, so a second one fails with 2033.
  EXPECT_EQ(ErrorOf("drop table memory m"), 2033);
}

TEST_F(SqlDdlTest, DropTableRemovesItsFiles) {
  // The memo column gives t a .bif file; DROP removes t's .dat, .idx and .bif but leaves table u
  // alone.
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
  // DESC and NOCASE apply only to b, the first key field; a keeps ascending and case-sensitive
  // order, so the bits are read by key position 0 and 1.
  Exec("create unique index ix on t (b desc nocase, a)");
  WithTable("t", "", [](TEasyDataManager& m) {
    // Index names are found without regard to letter case: "IX" finds "ix".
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
  // CREATE INDEX on a missing table gives 4, not one of the 20xx codes.
  EXPECT_EQ(ErrorOf("create index j on nosuch (a)"), 4);
}

TEST_F(SqlDdlTest, StatementsBeforeAFailingOneKeepTheirEffect) {
  // A script stops at its first failing statement: the earlier table stays and the later statement
  // never runs.
  EXPECT_THROW(Exec("create table a (x integer); create table a (y integer); "
                    "create table b (x integer)"),
               ETblException);
  EXPECT_TRUE(FileExists("a.dat"));
  EXPECT_FALSE(FileExists("b.dat"));
}

TEST_F(SqlDdlTest, TableNamesIgnoreCase) {
  Exec("create table t (a integer)");
  EXPECT_EQ(ErrorOf("create table T (b integer)"), 2117);
  Exec("insert into T (a) values (3)");
  EXPECT_EQ(Rows("t", "a"), (std::vector<std::string>{"3"}));
  Exec("create index ix on T (a); drop index T.ix");
  Exec("drop table T");
  EXPECT_FALSE(FileExists("t.dat"));
  EXPECT_FALSE(FileExists("t.idx"));
  EXPECT_EQ(ErrorOf("drop table t"), 2033);
}

// cheat holds three live rows and one deleted row with ID 4, so the IDs are 1 to 3 and a new row
// must get 5.
class SqlAlterTest : public SqlDdlTest {
 protected:
  void SetUp() override {
    SqlDdlTest::SetUp();
    Exec("create table cheat (ID autoinc, Titel string(20) not null, rate integer, note memo)");
    Exec(
        "insert into cheat (Titel, rate, note) values ('Doom', 1, 'n1'); "
        "insert into cheat (Titel, rate) values ('Quake', 2); "
        "insert into cheat (Titel, rate) values ('Half-Life', 3); "
        "insert into cheat (Titel, rate) values ('gone', 4); delete from cheat where rate = 4");
  }
  // Each field as "name/type/required", with the numeric type code, e.g. "Titel/1/1".
  std::vector<std::string> Fields(const std::string& password = {}) {
    std::vector<std::string> names;
    WithTable("cheat", password, [&](TEasyDataManager& m) {
      for (const FieldHeaderType& f : m.Headers().fields)
        names.push_back(f.FieldName + "/" + std::to_string(f.FieldType) + "/" +
                        std::to_string(f.Required));
    });
    return names;
  }
  // Expected rows as ID:Titel:rate:note; only Doom has a note.
  const std::vector<std::string> kRows{"1:Doom:1:n1", "2:Quake:2:", "3:Half-Life:3:"};
};

TEST_F(SqlAlterTest, AddDropAndModifyCarryTheRows) {
  // ADD appends the new columns after the existing ones, and the rows keep their values.
  Exec("alter table cheat add (Devel string(30), wieoft integer)");
  EXPECT_EQ(Fields(), (std::vector<std::string>{"Titel/1/1", "rate/3/0", "note/16/0", "Devel/1/0",
                                                "wieoft/3/0"}));
  EXPECT_EQ(Rows("cheat", "ID;Titel;rate;note"), kRows);
  // DROP ignores letter case ("DEVEL") and skips unknown names ("nosuch") without error.
  Exec("alter table cheat drop (DEVEL, nosuch, wieoft)");
  EXPECT_EQ(Fields(), (std::vector<std::string>{"Titel/1/1", "rate/3/0", "note/16/0"}));
  EXPECT_EQ(Rows("cheat", "ID;Titel;rate;note"), kRows);
  // a type with its size, and the nullability, each changed only where given
  Exec("alter table cheat modify (titel string(40) null, rate float)");
  EXPECT_EQ(Fields(), (std::vector<std::string>{"Titel/1/0", "rate/6/0", "note/16/0"}));
  {
    TEasyTable table;
    table.SetDatabaseStore(db_.get());
    table.SetTableName("cheat");
    table.Open();
    EXPECT_EQ(table.FieldDefs().Find("Titel")->Size, 40);
    table.Close();
  }
  EXPECT_EQ(Rows("cheat", "ID;Titel;rate;note"), kRows);
  // A MODIFY with only NOT NULL keeps rate's float type.
  Exec("alter table cheat modify (rate not null)");
  EXPECT_EQ(Fields()[1], "rate/6/1");
  // no backup table remains, and the deleted record's ID is not given again
  EXPECT_FALSE(FileExists("cheat_backup.dat"));
  Exec("insert into cheat (Titel, rate) values ('next', 5)");
  // The new row gets 5, not 4, so the restructure kept the table's LastAutoInc.
  EXPECT_EQ(Rows("cheat", "ID;Titel").back(), "5:next");
}

TEST_F(SqlAlterTest, SettingsPrimaryKeyAndPasswords) {
  Exec(
      "alter table cheat add (primary key (Titel), password 'old', blobblocksize 2048, "
      "blobcompressionlevel max, lastautoinc 50, autoindexes)");
  // PASSWORD names the current password: the table had none and now gets this one
  EXPECT_EQ(ErrorOf("alter table cheat add (x integer)"), 2047);
  WithTable("cheat", "old", [](TEasyDataManager& m) {
    EXPECT_EQ(m.Header().Encrypted, 1);
    EXPECT_EQ(m.Header().LastAutoInc, 50);
    EXPECT_EQ(m.Header().BLOBCompressionLevel, 3);
    EXPECT_EQ(m.BLOBs()->BlockSize(), 2048);
    EXPECT_GE(m.Indexes().FindIndex("@Titel"), 0);
  });
  std::string first_pk;
  WithTable("cheat", "old", [&](TEasyDataManager& m) {
    for (int32_t i = 0; i < m.Indexes().Count(); ++i)
      if (m.Indexes().Header(i).IndexOptions & kIndexPrimary)
        first_pk = m.Indexes().Header(i).IndexName;
  });
  EXPECT_EQ(first_pk.rfind("PK_Titel", 0), 0u) << first_pk;
  // the former primary index is replaced; unset settings keep the table's values
  Exec("alter table cheat modify (password 'old', new password 'neu', primary key (rate))");
  WithTable("cheat", "neu", [&](TEasyDataManager& m) {
    std::vector<std::string> primaries;
    for (int32_t i = 0; i < m.Indexes().Count(); ++i)
      if (m.Indexes().Header(i).IndexOptions & kIndexPrimary)
        primaries.push_back(m.Indexes().Header(i).IndexName);
    ASSERT_EQ(primaries.size(), 1u);
    EXPECT_EQ(primaries[0].rfind("PK_rate", 0), 0u) << primaries[0];
    EXPECT_EQ(m.Header().LastAutoInc, 50);
    EXPECT_EQ(m.Header().BLOBCompressionLevel, 3);
    EXPECT_EQ(m.BLOBs()->BlockSize(), 2048);
    // AUTOINDEXES not given: the automatic per-field indexes are gone
    EXPECT_LT(m.Indexes().FindIndex("@Titel"), 0);
  });
  EXPECT_EQ(Rows("cheat", "ID;Titel;rate;note", "neu"), kRows);
  // NEW PASSWORD '' takes the encryption away
  Exec("alter table cheat add (password 'neu', new password '')");
  EXPECT_EQ(Rows("cheat", "ID;Titel;rate;note"), kRows);
}

TEST_F(SqlAlterTest, FailuresRaise2047AndKeepTheTable) {
  std::string message;
  // "Doom" cannot become a number: the former table comes back with its rows
  EXPECT_EQ(ErrorOf("alter table cheat modify (Titel integer)", &message), 2047);
  EXPECT_EQ(message.rfind("Error dropping column(s): 'Error in TEasyDataset.RestructureTable - "
                          "error while saving data. Restructure aborted. ",
                          0),
            0u)
      << message;
  EXPECT_EQ(ErrorOf("alter table cheat modify (nosuch integer)", &message), 2047);
  EXPECT_NE(message.find("Field 'nosuch' not found"), std::string::npos) << message;
  // Adding an existing column, or one with no type, also fails with 2047.
  EXPECT_EQ(ErrorOf("alter table cheat add (rate integer)"), 2047);
  EXPECT_EQ(ErrorOf("alter table cheat add (untyped)"), 2047);
  // the rows have no value for a new required column
  EXPECT_EQ(ErrorOf("alter table cheat add (wieoft integer not null)", &message), 2047);
  EXPECT_NE(message.find("Field 'wieoft' must have a value"), std::string::npos) << message;
  EXPECT_EQ(ErrorOf("alter table nosuch add (a integer)", &message), 2047);
  // After all these failures no backup table remains and the fields and rows are as before.
  EXPECT_FALSE(FileExists("cheat_backup.dat"));
  EXPECT_EQ(Fields(), (std::vector<std::string>{"Titel/1/1", "rate/3/0", "note/16/0"}));
  EXPECT_EQ(Rows("cheat", "ID;Titel;rate;note"), kRows);
}

// An existing table named cheat_backup is left with its row, and no cheat_backup0 is made in its
// place.
TEST_F(SqlAlterTest, ExistingBackupNameIsNotTouched) {
  Exec("create table cheat_backup (keep integer); insert into cheat_backup values (7)");
  Exec("alter table cheat add (x integer)");
  EXPECT_EQ(Rows("cheat_backup", "keep"), (std::vector<std::string>{"7"}));
  EXPECT_FALSE(FileExists("cheat_backup0.dat"));
  EXPECT_EQ(Rows("cheat", "ID;Titel;rate;note"), kRows);
}

}  // namespace
}  // namespace hv
