// A table in a container leaves its records cache behind when it closes, and the next open
// of the same file takes it over while the file is unchanged. Whatever changed the file in
// between (the table itself, a write straight into its file, another table's write, a new
// store) the reopened table reads what the file holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data_manager_fixture.h"
#include "engine/container/esfs_plain_file_system.h"
#include "engine/container/plain_file_system.h"
#include "engine/table/easy_table.h"
#include "engine/table/field.h"
#include "engine/table/record_file_cache.h"

namespace hv {
namespace {

constexpr int kRows = 300;

std::string Mark(int i) {
  return "MARK" + std::to_string(1000 + i);
}

class RetainedRecordCacheTest : public ::testing::Test {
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

  static std::unique_ptr<TEasyTable> Table(TSimpleDatabaseStore& store, const std::string& name) {
    auto t = std::make_unique<TEasyTable>(name);
    t->SetDatabaseStore(&store);
    t->SetTableName(name);
    return t;
  }
  static void Create(TSimpleDatabaseStore& store, const std::string& name) {
    auto t = Table(store, name);
    t->FieldDefs().Add("ID", kFtAutoInc);
    t->FieldDefs().Add("Titel", kFtString, 20);
    t->FieldDefs().Add("n", kFtInteger);
    t->CreateTable();
    t->Open();
    for (int i = 0; i < kRows; ++i) {
      t->Append();
      t->FieldByName("Titel").SetAsString(Mark(i));
      t->FieldByName("n").SetAsInteger(i);
      t->Post();
    }
  }
  // Every row's Titel and n, read by row position (through the records cache).
  static std::vector<std::string> Rows(TSimpleDatabaseStore& store, const std::string& name) {
    auto t = Table(store, name);
    t->Open();
    std::vector<std::string> out;
    const int titel = t->FieldByName("Titel").Index();
    const int n = t->FieldByName("n").Index();
    for (int i = 0; i < t->RecordCount(); ++i) {
      out.push_back(t->ReadRow(i, titel).ToString() + "/" + t->ReadRow(i, n).ToString());
    }
    return out;
  }
  static std::vector<std::string> Expected() {
    std::vector<std::string> out;
    for (int i = 0; i < kRows; ++i) out.push_back(Mark(i) + "/" + std::to_string(i));
    return out;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(RetainedRecordCacheTest, ReopenedTablesReadWhatTheFileHolds) {
  TESFSPlainFileSystem files(path_, false, false, false, dfmNormal, kStoreKindContainer, "");
  TSimpleDatabaseStore store(path_, &files);
  Create(store, "t");
  Create(store, "u");
  std::vector<std::string> expected = Expected();
  EXPECT_EQ(Rows(store, "t"), expected);
  EXPECT_EQ(Rows(store, "t"), expected);  // unchanged: read again from what was kept

  // Written through the table itself.
  {
    auto t = Table(store, "t");
    t->Open();
    ASSERT_TRUE(t->Locate("Titel", Mark(7)));
    t->Edit();
    t->FieldByName("n").SetAsInteger(-7);
    t->Post();
  }
  expected[7] = Mark(7) + "/-7";
  EXPECT_EQ(Rows(store, "t"), expected);

  // Written straight into the table's file, past the table.
  {
    TAbstractFile* dat = files.OpenFile("t.dat", false, false, false);
    std::vector<uint8_t> bytes(static_cast<size_t>(dat->GetSize()));
    dat->Seek(0, 0);
    dat->ReadBuffer(bytes);
    const std::string mark = Mark(42);
    const auto at = std::search(bytes.begin(), bytes.end(), mark.begin(), mark.end());
    ASSERT_NE(at, bytes.end());
    dat->Seek(static_cast<int32_t>(at - bytes.begin()) + 1, 0);
    const std::vector<uint8_t> x = {'X'};
    dat->WriteBuffer(x);
    files.CloseFile(dat);
  }
  expected[42] = "MXRK1042/42";
  EXPECT_EQ(Rows(store, "t"), expected);

  // Another table's write leaves this one's contents as they were.
  {
    auto u = Table(store, "u");
    u->Open();
    ASSERT_TRUE(u->Locate("Titel", Mark(1)));
    u->Edit();
    u->FieldByName("n").SetAsInteger(100);
    u->Post();
  }
  EXPECT_EQ(Rows(store, "t"), expected);
  std::vector<std::string> expected_u = Expected();
  expected_u[1] = Mark(1) + "/100";
  EXPECT_EQ(Rows(store, "u"), expected_u);

  // Emptied and filled anew with other values.
  {
    auto t = Table(store, "t");
    t->Open();
    t->EmptyTable();
    for (int i = 0; i < 5; ++i) {
      t->Append();
      t->FieldByName("Titel").SetAsString("new" + std::to_string(i));
      t->FieldByName("n").SetAsInteger(i * 2);
      t->Post();
    }
  }
  EXPECT_EQ(Rows(store, "t"),
            (std::vector<std::string>{"new0/0", "new1/2", "new2/4", "new3/6", "new4/8"}));
}

TEST_F(RetainedRecordCacheTest, ANewStoreOrAReadOnlyOpenStartsAfresh) {
  {
    TESFSPlainFileSystem files(path_, false, false, false, dfmNormal, kStoreKindContainer, "");
    TSimpleDatabaseStore store(path_, &files);
    Create(store, "t");
    EXPECT_EQ(Rows(store, "t"), Expected());
  }
  {
    // The container opened again and changed there: its stamps are its own.
    TESFSPlainFileSystem files(path_, false, false, false, dfmNormal, kStoreKindContainer, "");
    TSimpleDatabaseStore store(path_, &files);
    auto t = Table(store, "t");
    t->Open();
    ASSERT_TRUE(t->Locate("Titel", Mark(3)));
    t->Edit();
    t->FieldByName("n").SetAsInteger(33);
    t->Post();
  }
  std::vector<std::string> expected = Expected();
  expected[3] = Mark(3) + "/33";
  TESFSPlainFileSystem files(path_, false, false, false, dfmNormal, kStoreKindContainer, "");
  TSimpleDatabaseStore store(path_, &files);
  EXPECT_EQ(Rows(store, "t"), expected);
  // A reader beside the writer: the writer may change the file under it, so it keeps
  // nothing, and reads each change.
  TESFSPlainFileSystem reader_files(path_, false, false, true, dfmNormal, kStoreKindContainer, "");
  TSimpleDatabaseStore reader(path_, &reader_files);
  EXPECT_EQ(Rows(reader, "t"), expected);
}

// The registry itself: a cache comes back only for the same stamp and layout, once.
TEST(RetainedRecordCacheRegistryTest, TakesBackOnlyWhatMatches) {
  const TFileStamp stamp{987654321, 5, 3};
  auto filled = [] {
    auto cache = std::make_unique<TRecordFileCache>(16, 8, uint64_t{1} << 20);
    TMemoryPlainFileSystem mem("m");
    TAbstractFile* file = mem.OpenFile("f", true, false, false);
    file->WriteBuffer(std::vector<uint8_t>(16 + 8 * 10, 7));
    std::vector<uint8_t> out(8);
    cache->Read(*file, 2, 1, out);
    return cache;
  };
  TRecordFileCache::Retain(stamp, filled());
  EXPECT_EQ(TRecordFileCache::TakeRetained({987654321, 6, 3}, 16, 8), nullptr);  // changed
  EXPECT_EQ(TRecordFileCache::TakeRetained({987654321, 5, 4}, 16, 8), nullptr);  // other file
  EXPECT_NE(TRecordFileCache::TakeRetained(stamp, 16, 8), nullptr);
  EXPECT_EQ(TRecordFileCache::TakeRetained(stamp, 16, 8), nullptr);  // taken
  TRecordFileCache::Retain(stamp, filled());
  EXPECT_EQ(TRecordFileCache::TakeRetained(stamp, 16, 9), nullptr);  // another layout
  EXPECT_EQ(TRecordFileCache::TakeRetained(stamp, 16, 8), nullptr);  // and dropped with it
}

}  // namespace
}  // namespace hv
