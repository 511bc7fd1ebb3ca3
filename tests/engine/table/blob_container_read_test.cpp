// Memo values read from a table inside a container on disk (where the container shows its
// pages in place) after every kind of change made in the same process: values rewritten
// larger, smaller and emptied, read by the writing dataset and by a second one, after the
// table was closed and opened again, and from a read-only open. Plain and encrypted
// containers, plain, encrypted and compressed tables.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "data_manager_fixture.h"
#include "engine/container/esfs_plain_file_system.h"
#include "engine/table/easy_table.h"
#include "engine/table/field.h"

namespace hv {
namespace {

struct ContainerTableCase {
  const char* name;
  const char* container_password;
  bool encrypted_table;
  uint8_t compression;
};

std::string Body(int i, size_t n) {
  static const std::string words = "press the key to enter level cheat code lives ammo ";
  std::string s;
  s.reserve(n);
  for (size_t k = 0; k < n; ++k) s += words[(k * 7 + static_cast<size_t>(i) * 13) % words.size()];
  return s;
}

class BLOBContainerReadTest : public ::testing::TestWithParam<ContainerTableCase> {
 protected:
  void SetUp() override {
    testing::PinLocale();
    dir_ = testing::MakeTempDir();
    path_ = dir_ + "/db.hvdb";
    TESFSPlainFileSystem create(path_, true, false, false, dfmNormal, kStoreKindContainer,
                                GetParam().container_password);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::unique_ptr<TEasyTable> Table(TSimpleDatabaseStore& store) {
    auto t = std::make_unique<TEasyTable>("t");
    t->SetDatabaseStore(&store);
    t->SetTableName("t");
    if (GetParam().encrypted_table) {
      t->SetEncrypted(true);
      t->SetPassword("tablekey");
    }
    return t;
  }

  // The table "t" (ID, Titel, Text) created with the case's settings, open.
  std::unique_ptr<TEasyTable> CreatedTable(TSimpleDatabaseStore& store) {
    auto t = Table(store);
    t->FieldDefs().Add("ID", kFtAutoInc);
    t->FieldDefs().Add("Titel", kFtString, 40);
    t->FieldDefs().Add("Text", kFtMemo);
    t->SetBLOBCompression(GetParam().compression);
    t->CreateTable();
    t->Open();
    return t;
  }

  // Every row's Text by ID, read through `t`.
  static std::map<int, std::string> Texts(TEasyTable& t) {
    std::map<int, std::string> out;
    for (t.First(); !t.Eof(); t.Next()) {
      out[t.FieldByName("ID").AsInteger()] = t.FieldByName("Text").AsString();
    }
    return out;
  }

  std::string dir_;
  std::string path_;
};

TEST_P(BLOBContainerReadTest, ValuesFollowEveryChange) {
  const ContainerTableCase c = GetParam();
  std::map<int, std::string> model;
  {
    TESFSPlainFileSystem files(path_, false, false, false, dfmNormal, kStoreKindContainer,
                               c.container_password);
    TSimpleDatabaseStore store(path_, &files);
    auto t = CreatedTable(store);
    for (int i = 0; i < 40; ++i) {
      t->Append();
      t->FieldByName("Titel").SetAsString("T" + std::to_string(i));
      const std::string body = Body(i, 500 + static_cast<size_t>(i) * 97);
      t->FieldByName("Text").SetAsString(body);
      t->Post();
      model[t->FieldByName("ID").AsInteger()] = body;
    }
    EXPECT_EQ(Texts(*t), model);
    auto other = Table(store);
    other->Open();
    EXPECT_EQ(Texts(*other), model);

    // Rewritten larger, smaller and emptied while both datasets stay open.
    const std::pair<int, size_t> changes[] = {{3, 9000}, {10, 20}, {11, 0}, {25, 4100}};
    for (const auto& [row, size] : changes) {
      ASSERT_TRUE(t->Locate("Titel", "T" + std::to_string(row)));
      t->Edit();
      const std::string body = Body(row + 100, size);
      t->FieldByName("Text").SetAsString(body);
      t->Post();
      model[t->FieldByName("ID").AsInteger()] = body;
      EXPECT_EQ(t->FieldByName("Text").AsString(), body) << row;
    }
    EXPECT_EQ(Texts(*t), model);
    other->Refresh();
    EXPECT_EQ(Texts(*other), model);
    // A record deleted: the last record moves into its slot, values follow their records.
    ASSERT_TRUE(t->Locate("Titel", "T5"));
    model.erase(t->FieldByName("ID").AsInteger());
    t->Delete();
    other->Refresh();
    EXPECT_EQ(Texts(*other), model);
  }
  {
    // Closed and opened again, writable.
    TESFSPlainFileSystem files(path_, false, false, false, dfmNormal, kStoreKindContainer,
                               c.container_password);
    TSimpleDatabaseStore store(path_, &files);
    auto t = Table(store);
    t->Open();
    EXPECT_EQ(Texts(*t), model);
  }
  // Read-only: the container is read without a mapping.
  TESFSPlainFileSystem files(path_, false, false, true, dfmNormal, kStoreKindContainer,
                             c.container_password);
  TSimpleDatabaseStore store(path_, &files);
  auto t = Table(store);
  t->SetReadOnly(true);  // as the database does for a container it could only read
  t->Open();
  EXPECT_EQ(Texts(*t), model);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_P(BLOBContainerReadTest, ClosingATableOnlyReadWritesNothing) {
  // Opened writable, read and closed: the close writes nothing (it stamped the directory,
  // and every query then waited for the disk). Opening may stamp the access time.
  const ContainerTableCase c = GetParam();
  std::map<int, std::string> model;
  {
    TESFSPlainFileSystem files(path_, false, false, false, dfmNormal, kStoreKindContainer,
                               c.container_password);
    TSimpleDatabaseStore store(path_, &files);
    auto t = CreatedTable(store);
    for (int i = 0; i < 5; ++i) {
      t->Append();
      t->FieldByName("Text").SetAsString(Body(i, 3000));
      t->Post();
      model[t->FieldByName("ID").AsInteger()] = Body(i, 3000);
    }
  }
  TESFSPlainFileSystem files(path_, false, false, false, dfmNormal, kStoreKindContainer,
                             c.container_password);
  TSimpleDatabaseStore store(path_, &files);
  auto t = Table(store);
  t->Open();
  EXPECT_EQ(Texts(*t), model);
  const std::string before = FileBytes(path_);
  // The file's own time shows a write of equal bytes too (past the clock's tick).
  const auto written = std::filesystem::last_write_time(path_);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  t->Close();
  EXPECT_TRUE(FileBytes(path_) == before);
  EXPECT_TRUE(std::filesystem::last_write_time(path_) == written);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BLOBContainerReadTest,
    ::testing::Values(ContainerTableCase{"Plain", "", false, 0},
                      ContainerTableCase{"ContainerPassword", "secret", false, 0},
                      ContainerTableCase{"EncryptedTable", "", true, 0},
                      ContainerTableCase{"Compressed", "", false, 2},
                      ContainerTableCase{"EverythingOn", "secret", true, 1}),
    [](const ::testing::TestParamInfo<ContainerTableCase>& info) { return info.param.name; });

}  // namespace
}  // namespace hv
