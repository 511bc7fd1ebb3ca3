#include "engine/sql/easy_ao_easy_table.h"

#include <filesystem>
#include <random>

#include "easy_ao_fixture.h"
#include "engine/container/plain_file_system.h"
#include "engine/sql/easy_ao_join.h"
#include "engine/table/data_manager.h"

namespace hv {
namespace {

using testing::CodeOf;
using testing::Strings;

class EasyAOEasyTableTest : public testing::EasyAOHelpers {
 protected:
  void SetUp() override {
    EasyAOHelpers::SetUp();
    std::random_device random;
    dir_ = (std::filesystem::temp_directory_path() /
            ("hv_easy_ao_" + std::to_string(random()) + std::to_string(random())))
               .string();
    std::filesystem::create_directories(dir_);
    disk_ = std::make_unique<TDiskPlainFileSystem>(dir_);
    db_ = std::make_unique<TSimpleDatabaseStore>(dir_, disk_.get());
  }
  void TearDown() override {
    db_.reset();
    disk_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // cheat (ID AutoInc, Titel, art) with or without the automatic indexes.
  void CreateCheat(const std::string& name, bool auto_indexes) {
    TEasyTable t;
    t.SetDatabaseStore(db_.get());
    t.SetTableName(name);
    t.SetAutoIndexes(auto_indexes);
    t.FieldDefs().Add("ID", kFtAutoInc);
    t.FieldDefs().Add("Titel", kFtString, 60);
    t.FieldDefs().Add("art", kFtInteger);
    t.CreateTable();
    t.Open();
    const std::pair<const char*, int> rows[] = {
        {"Quake", 1}, {"Doom", 2}, {"half-Life", 1}, {"Anno", 3}, {"Zork", 2}};
    for (const auto& [titel, art] : rows) {
      t.Append();
      t.FieldByName("Titel").SetAsString(titel);
      t.FieldByName("art").SetAsInteger(art);
      t.Post();
    }
  }
  std::unique_ptr<TEasyAOTable> Op(const std::string& name, const std::string& alias = {}) {
    TEasyAOTableOpenParams params;
    params.TableName = name;
    params.Store = db_.get();
    return std::make_unique<TEasyAOTable>(OpenEasyAOTable(params), name, alias);
  }

  std::string dir_;
  std::unique_ptr<TDiskPlainFileSystem> disk_;
  std::unique_ptr<TSimpleDatabaseStore> db_;
};

TEST_F(EasyAOEasyTableTest, OrderByTitelThroughTheAutomaticIndexOrATemporaryOne) {
  const Strings in_order = {"Anno", "Doom", "half-Life", "Quake", "Zork"};
  for (bool auto_indexes : {true, false}) {
    const std::string name = auto_indexes ? "cheat" : "plain";
    CreateCheat(name, auto_indexes);
    auto op = Op(name);
    op->ApplySelectList(Items(ColumnItem("", "titel")), false);
    op->SetOrder("titel", "", "");
    op->Open(true);
    auto& rows = static_cast<TEasyAOEasyTableRows&>(op->Table());
    if (auto_indexes) {
      EXPECT_TRUE(AnsiSameText(rows.Table().IndexName(), "@Titel")) << rows.Table().IndexName();
    } else {
      EXPECT_EQ(rows.Table().IndexName().rfind("$_IDX_", 0), 0u) << rows.Table().IndexName();
    }
    EXPECT_EQ(Rows(*op), in_order) << name;
  }
}

TEST_F(EasyAOEasyTableTest, ConditionAndTopOnTheTableItself) {
  CreateCheat("cheat", true);
  auto op = Op("cheat", "c");
  op->ApplySelectList(Items(ColumnItem("c", "Titel")), false);
  op->SetCondition(Condition("UPPER(Titel) LIKE UPPER('%o%')"));
  op->SetOrder("Titel", "", "");
  op->SetRange(2, 2);
  op->Open(true);
  EXPECT_EQ(Rows(*op), (Strings{"Doom", "Zork"}));  // of Anno, Doom, Zork
}

TEST_F(EasyAOEasyTableTest, JoinMaterialisesIntoAnInMemoryTable) {
  CreateCheat("cheat", true);
  CreateCheat("other", false);
  auto join =
      std::make_unique<TEasyAOJoin>(Op("cheat", "a"), Keys({{"a", "art"}}), Keys({{"b", "ID"}}),
                                    false, kJoinInner, Op("other", "b"));
  join->SetResultFactory(InMemoryEasyTableResults(*db_));
  join->ApplySelectList(Items(ColumnItem("a", "Titel", "game"), ColumnItem("b", "Titel")), false);
  join->SetOrder("Titel;Titel_1", "", "");
  join->Open(true);
  EXPECT_EQ(join->ResultTable()->TableName().rfind("@TABLE", 0), 0u);
  EXPECT_EQ(join->ResultTable()->DisplayName(0), "game");
  EXPECT_EQ(Rows(*join), (Strings{"Anno|half-Life", "Doom|Doom", "half-Life|Quake", "Quake|Quake",
                                  "Zork|Doom"}));
}

TEST_F(EasyAOEasyTableTest, MissingTableRaisesCannotOpen) {
  EXPECT_EQ(CodeOf([&] { Op("nothere"); }), 4);
}

}  // namespace
}  // namespace hv
