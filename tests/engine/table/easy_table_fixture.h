// Shared helpers of the table dataset tests: a database in a temporary directory and a
// catalogue-like table "cheat" (ID AutoInc, Titel String 60, art String 20, wieoft Integer,
// Text Memo) with the automatic indexes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data_manager_fixture.h"
#include "engine/table/easy_table.h"

namespace hv::testing {

class EasyTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PinLocale();
    dir_ = MakeTempDir();
    disk_ = std::make_unique<TDiskPlainFileSystem>(dir_);
    db_ = std::make_unique<TSimpleDatabaseStore>(dir_, disk_.get());
  }
  void TearDown() override {
    tables_.clear();
    db_.reset();
    disk_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A closed table object on the test database.
  TEasyTable& Table(const std::string& name) {
    tables_.push_back(std::make_unique<TEasyTable>(name));
    TEasyTable& t = *tables_.back();
    t.SetDatabaseStore(db_.get());
    t.SetTableName(name);
    return t;
  }

  static void DefineCheat(TEasyTable& t) {
    t.FieldDefs().Clear();
    t.FieldDefs().Add("ID", kFtAutoInc);
    t.FieldDefs().Add("Titel", kFtString, 60);
    t.FieldDefs().Add("art", kFtString, 20);
    t.FieldDefs().Add("wieoft", kFtInteger);
    t.FieldDefs().Add("Text", kFtMemo);
  }

  // Creates "cheat" and opens it.
  TEasyTable& Cheat(const std::string& name = "cheat") {
    TEasyTable& t = Table(name);
    DefineCheat(t);
    t.CreateTable();
    t.Open();
    return t;
  }

  static void Add(TDataSet& t, const std::string& titel, int wieoft,
                  const std::string& art = "Cheats") {
    t.Append();
    if (!titel.empty()) t.FieldByName("Titel").SetAsString(titel);
    t.FieldByName("art").SetAsString(art);
    t.FieldByName("wieoft").SetAsInteger(wieoft);
    t.Post();
  }

  // Titel of every visible row in order (views, cursor untouched).
  static std::vector<std::string> Titles(TDataSet& t) {
    std::vector<std::string> out;
    const int titel = t.FieldByName("Titel").Index();
    for (int i = 0; i < t.RecordCount(); ++i) out.push_back(t.ReadRow(i, titel).ToString());
    return out;
  }

  static std::string Message(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no exception)";
  }

  std::string dir_;
  std::unique_ptr<TDiskPlainFileSystem> disk_;
  std::unique_ptr<TSimpleDatabaseStore> db_;
  std::vector<std::unique_ptr<TEasyTable>> tables_;
};

}  // namespace hv::testing
