/*
 * Checks the naming rules for fields and indexes. A name must be non-empty and at most 253
 * characters long. It must not contain a period or a bracket, and must not start or end with a
 * space. A rejected name makes the check throw std::runtime_error with a fixed message, which the
 * two helpers return as text, or "" when the name passes. MakeRecordIdName draws numbers from the
 * given source until it builds an ID name that the given predicate does not report as taken.
 */
#include "engine/table/naming.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "pinned_locale.h"

namespace hv {
namespace {

class NamingTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::PinLocale(); }
};

// Returns "" when CheckFieldName accepts the name.
std::string FieldError(std::string_view name) {
  try {
    CheckFieldName(name);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

std::string IndexError(std::string_view name) {
  try {
    CheckIndexName(name);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

const char* kHint =
    "Make sure that the name doen't contain a period (.),bracket ([]) leading or trailing "
    "space, or non-printable character such as a carriage return";

TEST_F(NamingTest, ValidNames) {
  for (const std::string& name :
       {std::string("Titel"), std::string("satzzähler"), std::string("a b"), std::string(253, 'x'),
        std::string("@@Titel"), std::string("$_IDX_1")}) {
    EXPECT_EQ(FieldError(name), "") << name;
    EXPECT_EQ(IndexError(name), "") << name;
  }
  // Length counts stored characters: 253 umlauts are 506 UTF-8 bytes but 253 characters.
  std::string umlauts;
  for (int i = 0; i < 253; ++i) umlauts += "ä";
  EXPECT_EQ(FieldError(umlauts), "");
}

TEST_F(NamingTest, TooLong) {
  const std::string name(254, 'n');
  EXPECT_EQ(FieldError(name),
            "Field name must have <= 253 chars. Please shorten field name \"" + name + "\"");
  EXPECT_EQ(IndexError(name),
            "Index name must have <= 253 chars. Please shorten index name \"" + name + "\"");
}

TEST_F(NamingTest, InvalidCharactersAndBlanks) {
  for (const char* name : {"a.b", "a[b", "a]b", " lead", "trail ", "[x]"}) {
    EXPECT_EQ(FieldError(name), std::string("Invalid field name \"") + name + "\". " + kHint);
    EXPECT_EQ(IndexError(name), std::string("Invalid index name \"") + name + "\". " + kHint);
  }
}

TEST_F(NamingTest, EmptyNames) {
  EXPECT_EQ(FieldError(""), "TEasyDataManager.CreateTable - field name is empty.");
  // An empty index name gets a different message from an empty field name.
  EXPECT_EQ(IndexError(""), "Index name cannot be not blank. Please set non-blank index name.");
}

TEST_F(NamingTest, RecordIdNameAvoidsTakenNames) {
  int calls = 0;
  const std::string name =
      MakeRecordIdName([&] { return static_cast<uint32_t>(++calls); },
                       [](std::string_view n) { return SameName(n, "ID1") || SameName(n, "id2"); });
  EXPECT_EQ(name, "id3");
  EXPECT_TRUE(SameName("Titel", "TITEL"));
  // Same letters ignoring case is not enough: the lengths must match too.
  EXPECT_FALSE(SameName("Titel", "Titl"));
}

}  // namespace
}  // namespace hv
