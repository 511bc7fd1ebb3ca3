// The registry file reader and the registry of a Windows-compatible prefix: value forms,
// escapes, continuation lines, malformed lines, the database path of each edition and the
// drive letters of the prefix.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/exchange/registry/edition_registry.h"
#include "app/exchange/registry/reg_file.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

// Returns the value only for a file with exactly one key holding one value. In any other case it
// returns a default TRegValue, so the Type and Text checks fail instead of indexing out of range.
// The static object keeps the returned reference valid after the call.
const TRegValue& OnlyValue(const TRegFile& file) {
  static const TRegValue none;
  if (file.Keys.size() != 1 || file.Keys[0].Values.size() != 1) return none;
  return file.Keys[0].Values[0].second;
}

TRegFile OneValue(const std::string& value_lines) {
  return ParseRegFile(
      "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
      "[Software\\\\hintvault\\\\Base2011] 1700000000\n#time=1d9a1b2c3d4e5f6\n" +
      value_lines + "\n");
}

TEST(RegFile, StringValuesAndEscapes) {
  struct Case {
    const char* line;
    uint32_t type;
    std::string text;
  };
  // Quoted text decodes C-like escapes, and str(2) and str(7) set the expand and multi-string
  // types. hex(1) reads its bytes as UTF-16LE and drops the final NUL, so 41,00,42,00,00,00 gives
  // "AB".
  const Case cases[] = {
      {R"("V"="C:\\Games\\HintVault2011\\")", kRegSz, "C:\\Games\\HintVault2011\\"},
      {R"("V"="say \"hi\"")", kRegSz, "say \"hi\""},
      {R"("V"="")", kRegSz, ""},
      {R"("V"="tab\there\nline")", kRegSz, "tab\there\nline"},
      {R"("V"="M\xfcller")", kRegSz, "M\xc3\xbcller"},  // \x: a code unit
      {R"("V"="\x00fc1")", kRegSz,
       "\xc3\xbc"
       "1"},                                                  // four digits at most
      {R"("V"="\xd83d\xde00")", kRegSz, "\xf0\x9f\x98\x80"},  // a surrogate pair
      {R"("V"="\xd83d!")", kRegSz, "\xef\xbf\xbd!"},          // a lone surrogate
      {R"("V"="a\101b")", kRegSz, "aAb"},                     // octal
      {R"("V"="[x\]")", kRegSz, "[x]"},                       // any other escaped char
      {"\"V\"=\"caf\xc3\xa9\"", kRegSz, "caf\xc3\xa9"},       // raw UTF-8 stays
      {R"r("V"=str(2):"%ProgramFiles%\\x")r", kRegExpandSz, "%ProgramFiles%\\x"},
      {R"r("V"=str(7):"a\0b\0")r", kRegMultiSz, std::string("a\0b\0", 4)},
      {R"r("V"=hex(1):41,00,42,00,00,00)r", kRegSz, "AB"},  // UTF-16LE bytes
      {R"("V"  =  "blanks around =")", kRegSz, "blanks around ="},
  };
  for (const Case& c : cases) {
    // Adds the input line to every failure message of this iteration.
    SCOPED_TRACE(c.line);
    const TRegFile file = OneValue(c.line);
    ASSERT_EQ(file.Keys.size(), 1u);
    // The stored path has the file's doubled backslashes undone.
    EXPECT_EQ(file.Keys[0].Path, "Software\\hintvault\\Base2011");
    EXPECT_EQ(OnlyValue(file).Type, c.type);
    EXPECT_EQ(OnlyValue(file).Text, c.text);
  }
}

TEST(RegFile, NumbersAndBytes) {
  struct Case {
    const char* lines;
    std::optional<uint32_t> dword;
    std::vector<uint8_t> bytes;
  };
  // dword takes one to eight hex digits. hex(4) with exactly four bytes reads little-endian:
  // 2a,01,00,00 gives 0x12a, that is 298. Backslash-newline continues a hex list, and CR and
  // blanks around commas are skipped.
  const Case cases[] = {
      {R"("V"=dword:0000002a)", 42u, {}},
      {R"("V"=dword:ffffffff)", 0xffffffffu, {}},
      {R"("V"=dword:7)", 7u, {}},
      {R"r("V"=hex(4):2a,01,00,00)r", 0x12au, {}},            // a number written as bytes
      {R"r("V"=hex(4):2a,01)r", std::nullopt, {0x2a, 0x01}},  // two bytes are no number
      {R"("V"=hex:01,02,ff)", std::nullopt, {1, 2, 0xff}},
      {"\"V\"=hex:01,02,\\\n  03,04,\\\n  05", std::nullopt, {1, 2, 3, 4, 5}},  // continued
      {"\"V\"=hex:01 , 02 ,\\\r\n  03\r", std::nullopt, {1, 2, 3}},             // CRLF, blanks
      {R"("V"=hex:)", std::nullopt, {}},
      {R"r("V"=hex(100000000):01)r", std::nullopt, {}},  // too long a type: error below
  };
  // Stops before the last case, because that one throws while parsing and so yields no value to
  // compare.
  for (size_t i = 0; i + 1 < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.lines);
    const TRegFile file = OneValue(c.lines);
    const TRegValue& v = OnlyValue(file);
    EXPECT_EQ(v.AsDword(), c.dword);
    EXPECT_EQ(v.Bytes, c.bytes);
    // A number or byte value never reads as a string.
    EXPECT_FALSE(v.AsString().has_value());
  }
  // The last case fails during parsing, so it is checked with EXPECT_THROW instead of in the loop.
  EXPECT_THROW(OneValue(cases[std::size(cases) - 1].lines), TRegFileError);
}

TEST(RegFile, MalformedLinesNameTheirLine) {
  const char* bad[] = {
      R"("V"="no closing quote)",
      R"("V"="ends in a backslash\)",
      R"("V" "no equals sign")",
      R"("V"=dword:123456789)",
      R"("V"=dword:)",
      R"("V"=dword:12 34)",
      R"("V"=hex:1g)",
      R"("V"=hex:123)",
      R"("V"=hex:01 02)",
      "\"V\"=hex:01,\\",  // a continuation that never comes
      R"("V"=qword:01)",
      R"r("V"=str(2)"x")r",
      R"("V"="x" trailing)",
      R"("V"="\x")",
      R"(V=plain)",
      R"([Software\\unclosed)",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    try {
      OneValue(line);
      ADD_FAILURE() << "accepted";
    } catch (const TRegFileError& e) {
      EXPECT_EQ(e.Line(), 6);
      EXPECT_EQ(std::string(e.what()).rfind("line 6: ", 0), 0u) << e.what();
    }
  }
  // A value with no key header before it is an error too.
  EXPECT_THROW(ParseRegFile("\"Zahl\"=dword:00000001\n"), TRegFileError);  // before any key
}

TEST(RegFile, KeysAreFoundIgnoringCaseAndMissingOnesAreNot) {
  // Base2011 appears twice, as two separate keys, which gives three in all. The number after the
  // key name and the "#class" line are skipped, and "@" is the value whose name is empty.
  const TRegFile file = ParseRegFile(
      "WINE REGISTRY Version 2\n"
      "[Software\\\\hintvault\\\\Base2011] 1\n\"Zahl\"=dword:00000001\n@=\"default\"\n\n"
      "[Software\\\\hintvault\\\\Base2012]\n#class=\"x\"\n\"ZAHL\"=dword:00000002\n"
      "[Software\\\\hintvault\\\\Base2011]\n\"Zahl\"=dword:00000003\n");
  ASSERT_EQ(file.Keys.size(), 3u);
  // Key paths match regardless of letter case, and so do value names ("zahl" finds "ZAHL").
  const TRegKey* k = file.FindKey("SOFTWARE\\HINTVAULT\\base2012");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->Find("zahl")->AsDword(), 2u);
  EXPECT_EQ(k->Find("Cheat"), nullptr);
  // Base2011 holds Zahl 1 in its first block and 3 in its second, and the lookup yields 3.
  EXPECT_EQ(file.FindKey("Software\\hintvault\\Base2011")->Find("Zahl")->AsDword(), 3u);  // last
  EXPECT_EQ(file.Keys[0].Find("")->AsString(), "default");
  EXPECT_EQ(file.FindKey("Software\\hintvault\\Base2013"), nullptr);
  // Only a whole path matches; a prefix of a key's path finds nothing.
  EXPECT_EQ(file.FindKey("Software\\hintvault"), nullptr);
}

TEST(EditionRegistry, ReadOrderAndKeys) {
  // The editions from 2011 to 2015 are read before those from 2004 to 2010.
  const std::array<int, 12> expected = {2011, 2012, 2013, 2014, 2015, 2004,
                                        2005, 2006, 2007, 2008, 2009, 2010};
  EXPECT_EQ(EditionReadOrder(), expected);
  EXPECT_EQ(EditionKey(2004), "SOFTWARE\\hintvault\\Base2004");
}

TEST(EditionRegistry, DatabasePathOfEachEdition) {
  struct Case {
    int year;
    std::optional<std::string> cheat, pfad;
    std::string expected;
  };
  // Up to 2012 the Cheat folder gets "hintvault.edb" appended as given. From 2013 the Pfad value
  // has every occurrence of that year's program name removed, regardless of case, and then the
  // name appended. For example, "C:\HV\Hintvault-Database2013.exe" becomes "C:\HV\" and then
  // "C:\HV\hintvault.edb". A missing or empty value gives "".
  const Case cases[] = {
      {2004, "C:\\HV2004\\", std::nullopt, "C:\\HV2004\\hintvault.edb"},
      {2012, "C:\\HV2012", std::nullopt, "C:\\HV2012hintvault.edb"},  // no separator added
      {2012, std::nullopt, "C:\\x\\Hintvault-Database2012.exe", ""},  // 2012 reads Cheat
      {2012, "", std::nullopt, ""},
      {2013, std::nullopt, "C:\\HV\\Hintvault-Database2013.exe", "C:\\HV\\hintvault.edb"},
      {2014, std::nullopt, "C:\\Games\\HINTVAULT-DATABASE2014.EXE", "C:\\Games\\hintvault.edb"},
      {2014, std::nullopt, "C:\\Games\\Hintvault-Database2013.exe",
       "C:\\Games\\Hintvault-Database2013.exehintvault.edb"},  // only its own year's name
      {2015, std::nullopt, "C:\\hintvault-database2015.exe\\hintvault-database2015.exe",
       "C:\\\\hintvault.edb"},                  // every occurrence
      {2015, "C:\\Cheat\\", std::nullopt, ""},  // 2015 reads Pfad
  };
  for (const Case& c : cases) {
    // Shows "-" for a value that is absent.
    SCOPED_TRACE(std::to_string(c.year) + " " + c.cheat.value_or("-") + " " + c.pfad.value_or("-"));
    EXPECT_EQ(EditionDatabasePath(c.year, {.Zahl = 1, .Cheat = c.cheat, .Pfad = c.pfad}),
              c.expected);
  }
}

class PrefixTest : public ::testing::Test {
 protected:
  // Each test gets its own folder, named by process ID and test name, so that runs side by side do
  // not share one. The dosdevices links c: and d: are relative and point at drive_c and data.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("hv_prefix_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left from an earlier run of the same test before building the tree again.
    fs::remove_all(root_);
    fs::create_directories(root_ / "drive_c" / "Games" / "HintVault2011");
    fs::create_directories(root_ / "dosdevices");
    fs::create_directories(root_ / "data");
    fs::create_directory_symlink("../drive_c", root_ / "dosdevices" / "c:");
    fs::create_directory_symlink("../data", root_ / "dosdevices" / "d:");
    // The content does not matter; the file only gives the case-insensitive lookup a real entry
    // whose spelling it must return.
    std::ofstream(root_ / "drive_c" / "Games" / "HintVault2011" / "hintvault.edb") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  void WriteSystemReg(const std::string& text) { std::ofstream(root_ / "system.reg") << text; }

  fs::path root_;
};

TEST_F(PrefixTest, DriveLettersMapThroughTheLinks) {
  TPrefixRegistry registry(root_);
  const fs::path c = root_ / "dosdevices" / "c:";
  struct Case {
    const char* windows;
    std::string local;
  };
  // A drive letter resolves through its dosdevices link, which is kept in the result. Existing
  // parts take their spelling on disk, and missing parts stay as written. Forward slashes are
  // accepted. An unknown drive, a UNC path, a relative path and an empty path all give "".
  const Case cases[] = {
      {"C:\\Games\\HintVault2011\\hintvault.edb",
       (c / "Games/HintVault2011/hintvault.edb").string()},
      {"c:\\GAMES\\hintvault2011\\HINTVAULT.EDB",
       (c / "Games/HintVault2011/hintvault.edb").string()},
      {"C:/Games/New/hintvault.edb", (c / "Games/New/hintvault.edb").string()},  // not there
      {"C:\\..\\..\\Games", (c / "Games").string()},  // ".." stops at the drive's root
      {"D:\\x.edb", (root_ / "dosdevices" / "d:" / "x.edb").string()},
      {"E:\\x.edb", ""},  // no such drive
      {"\\\\server\\share\\x.edb", ""},
      {"hintvault.edb", ""},
      {"", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.windows);
    EXPECT_EQ(registry.LocalPath(k.windows), k.local);
  }
}

TEST_F(PrefixTest, EditionsFromTheSystemRegistryFile) {
  // Base2014 sits under Wow6432Node and is still found. Zahl written as a string and Cheat written
  // as a dword are not taken, while dword:0 gives 0. Base2012 has no key at all.
  WriteSystemReg(
      "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
      "[Software\\\\hintvault\\\\Base2011] 1700000000\n#time=1d\n"
      "\"Cheat\"=\"C:\\\\Games\\\\HintVault2011\\\\\"\n\"Zahl\"=dword:00000001\n\n"
      "[Software\\\\Wow6432Node\\\\hintvault\\\\Base2014] 1700000000\n"
      "\"Pfad\"=\"C:\\\\Games\\\\HINTVAULT-DATABASE2014.EXE\"\n\"Zahl\"=dword:00000001\n\n"
      "[Software\\\\hintvault\\\\Base2005]\n\"Zahl\"=\"1\"\n"  // a string: not a number
      "[Software\\\\hintvault\\\\Base2006]\n\"Cheat\"=dword:00000001\n\"Zahl\"=dword:0\n");
  TPrefixRegistry registry(root_);
  const auto v2011 = registry.ReadEdition(2011);
  ASSERT_TRUE(v2011.has_value());
  EXPECT_EQ(v2011->Zahl, 1);
  // Combines the path rule with LocalPath: the Cheat folder plus "hintvault.edb", mapped through
  // dosdevices/c:.
  EXPECT_EQ(registry.LocalPath(EditionDatabasePath(2011, *v2011)),
            (root_ / "dosdevices/c:/Games/HintVault2011/hintvault.edb").string());
  const auto v2014 = registry.ReadEdition(2014);  // a 32-bit program's key in a 64-bit prefix
  ASSERT_TRUE(v2014.has_value());
  EXPECT_EQ(EditionDatabasePath(2014, *v2014), "C:\\Games\\hintvault.edb");
  const auto v2005 = registry.ReadEdition(2005);
  ASSERT_TRUE(v2005.has_value());
  EXPECT_FALSE(v2005->Zahl.has_value());
  const auto v2006 = registry.ReadEdition(2006);
  ASSERT_TRUE(v2006.has_value());
  EXPECT_EQ(v2006->Zahl, 0);
  EXPECT_FALSE(v2006->Cheat.has_value());
  EXPECT_FALSE(registry.ReadEdition(2012).has_value());
}

TEST_F(PrefixTest, MissingAndDamagedRegistryFiles) {
  TPrefixRegistry none(root_);
  // A missing system.reg counts as "nothing installed" rather than as an error, and so does an
  // empty prefix path.
  EXPECT_FALSE(none.ReadEdition(2011).has_value());  // no system.reg: nothing installed
  TPrefixRegistry nowhere({});
  EXPECT_FALSE(nowhere.ReadEdition(2011).has_value());
  EXPECT_EQ(nowhere.LocalPath("C:\\x"), "");

  WriteSystemReg("WINE REGISTRY Version 2\n[Software\\\\hintvault\\\\Base2011]\n\"Zahl\"=dword:\n");
  TPrefixRegistry damaged(root_);
  try {
    damaged.ReadEdition(2011);
    ADD_FAILURE() << "a damaged file was read";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    // The message names both the file and its line.
    EXPECT_NE(what.find("system.reg: line 3: "), std::string::npos) << what;
  }
}

TEST(PrefixDefault, WinePrefixThenHome) {
  const char* old_prefix = std::getenv("WINEPREFIX");
  // Saves the variable, because setting it changes the environment for every later test in this
  // process.
  const std::string saved = old_prefix ? old_prefix : "";
  ::setenv("WINEPREFIX", "/tmp/some prefix", 1);
  EXPECT_EQ(TPrefixRegistry::DefaultPrefix(), fs::path("/tmp/some prefix"));
  ::setenv("WINEPREFIX", "", 1);
  if (const char* home = std::getenv("HOME")) {
    EXPECT_EQ(TPrefixRegistry::DefaultPrefix(), fs::path(home) / ".wine");
  }
  // Restores the saved value, or removes the variable if it was not set before.
  if (old_prefix) {
    ::setenv("WINEPREFIX", saved.c_str(), 1);
  } else {
    ::unsetenv("WINEPREFIX");
  }
}

}  // namespace
}  // namespace hv
