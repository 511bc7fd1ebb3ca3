// hvdb checks every command line against the command's declared words before anything
// runs: unknown options, options without their value, repeated options and wrong numbers of
// positional arguments print a usage line on stderr and exit with 2, and create nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_run.h"

namespace {

namespace fs = std::filesystem;

using hv::test::RunResult;
using hv::test::ShellQuoted;

class HvdbOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hvdb_ = fs::read_symlink("/proc/self/exe").parent_path() / "hvdb";
    ASSERT_TRUE(fs::exists(hvdb_)) << "hvdb is not built next to the test: " << hvdb_;
    dir_ = fs::temp_directory_path() /
           ("hvdb_options_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs hvdb with `words` in the test's folder.
  RunResult Hvdb(const std::vector<std::string>& words) const {
    const fs::path err = dir_ / "stderr.txt";
    std::string command = "cd " + ShellQuoted(dir_.string()) + " && " + ShellQuoted(hvdb_);
    for (const std::string& w : words) command += " " + ShellQuoted(w);
    return hv::test::RunCommand(command + " </dev/null", err);
  }

  // Files in the test's folder apart from the captured stderr.
  std::vector<std::string> Created() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "stderr.txt") names.push_back(e.path().filename().string());
    return names;
  }

  // The commands of `hvdb help`, each with the options its usage line shows (name ->
  // whether a value follows).
  struct Usage {
    std::string name;
    std::vector<std::pair<std::string, bool>> options;
  };
  std::vector<Usage> HelpUsages() const {
    const RunResult help = Hvdb({"help"});
    EXPECT_EQ(help.exit_code, 0);
    std::vector<Usage> usages;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
      // "  NAME SYNOPSIS  description"; continuation lines are indented further.
      if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
      std::istringstream words(line.substr(2, line.find("  ", 2) - 2));
      std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
      if (w.empty() || w[0] == "help") continue;
      Usage u{w[0], {}};
      for (size_t i = 1; i < w.size(); ++i) {
        const size_t dashes = w[i].find("--");
        if (dashes > 1) continue;
        std::string name = w[i].substr(dashes + 2);
        const bool closed = name.ends_with("]");
        if (closed) name.pop_back();
        const bool value = !closed && i + 1 < w.size() && !w[i + 1].starts_with("[") &&
                           !w[i + 1].starts_with("--");
        u.options.emplace_back(name, value);
      }
      usages.push_back(std::move(u));
    }
    return usages;
  }

  fs::path hvdb_;
  fs::path dir_;
};

bool IsUsageError(const RunResult& r, const std::string& command) {
  return r.exit_code == 2 && r.out.empty() &&
         r.err.find("\nusage: hvdb " + command + " ") != std::string::npos;
}

// Every command of the help, with every option its usage line shows: an unknown option and
// a missing value are usage errors, a shown option is accepted (the run then fails on the
// missing positional argument instead).
TEST_F(HvdbOptionsTest, EveryCommandChecksItsOptions) {
  const std::vector<Usage> usages = HelpUsages();
  ASSERT_GE(usages.size(), 15u);
  size_t shown = 0;
  for (const Usage& u : usages) shown += u.options.size();
  EXPECT_GE(shown, 31u) << "the usage lines show the options";
  for (const Usage& u : usages) {
    SCOPED_TRACE(u.name);
    RunResult r = Hvdb({u.name, "x.edb", "--bogus", "1"});
    EXPECT_TRUE(IsUsageError(r, u.name)) << r.err;
    EXPECT_NE(r.err.find("unknown option --bogus"), std::string::npos) << r.err;
    for (const auto& [option, takes_value] : u.options) {
      SCOPED_TRACE(option);
      if (takes_value) {
        r = Hvdb({u.name, "--" + option});
        EXPECT_TRUE(IsUsageError(r, u.name)) << r.err;
        EXPECT_NE(r.err.find("--" + option + " needs a value"), std::string::npos) << r.err;
        r = Hvdb({u.name, "--" + option, "--" + option});
        EXPECT_NE(r.err.find("needs a value"), std::string::npos) << r.err;
        r = Hvdb({u.name, "--" + option + "=1", "--" + option, "1"});
        EXPECT_NE(r.err.find("given twice"), std::string::npos) << r.err;
        r = Hvdb({u.name, "--" + option, "1"});
      } else {
        r = Hvdb({u.name, "--" + option + "=1"});
        EXPECT_NE(r.err.find("--" + option + " takes no value"), std::string::npos) << r.err;
        r = Hvdb({u.name, "--" + option});
      }
      // Accepted as declared: what fails is the missing positional argument.
      EXPECT_TRUE(IsUsageError(r, u.name)) << r.err;
      EXPECT_NE(r.err.find("missing argument"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Created(), std::vector<std::string>{});
  }
}

TEST_F(HvdbOptionsTest, CommandLinesThatDoNotMatchAreUsageErrors) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"create", "x.edb", "--bogus", "1"}, "unknown option --bogus"},
      // The catalogue always has the built-in password; a different one cannot be honoured.
      {{"create-catalogue", "y.edb", "--password", "foo"}, "unknown option --password"},
      {{"create", "x.edb", "--password"}, "option --password needs a value"},
      {{"create", "x.edb", "--password", "--mode", "large"}, "option --password needs a value"},
      {{"create", "x.edb", "--mode", "huge"}, "unknown mode 'huge'"},
      {{"create", "x.edb", "y.edb"}, "unexpected argument 'y.edb'"},
      {{"create"}, "missing argument: FILE"},
      {{"create", "x.edb", "--password", "a", "--password=b"}, "option --password given twice"},
      {{"create-catalogue", "y.edb", "--force=yes"}, "option --force takes no value"},
      {{"create-catalogue", "y.edb", "--entries", "3"}, "--entries: not a number from 4"},
      {{"create-catalogue", "y.edb", "--entries", "12x"}, "--entries: not a number"},
      {{"create-catalogue", "y.edb", "--seed", "-1"}, "--seed: not a number"},
      {{"table", "y.edb", "cheat", "--limit", "lots"}, "--limit: not a number"},
      {{"compress", "in", "out"}, "missing option: --level N"},
      {{"compress", "in", "out", "--level", "256"}, "--level: not a number from 0 to 255"},
      {{"decompress", "in", "out", "--level", "1"}, "missing option: --size BYTES"},
      // Read as an unsigned number, "-1" used to become the largest size there is.
      {{"decompress", "in", "out", "--level", "1", "--size", "-1"}, "--size: not a number"},
      {{"export", "y.edb", "own"}, "missing option: --csv OUT"},
      {{"search", "y.edb", "doom", "--include", "pc,arcade"}, "unknown catalogue 'arcade'"},
      {{"search", "y.edb", "doom", "--include", ","}, "no catalogue named"},
      {{"sql", "db", "select 1", "--", "extra"}, "unexpected argument 'extra'"},
  };
  for (const Case& c : cases) {
    const RunResult r = Hvdb(c.words);
    SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : ""));
    EXPECT_TRUE(IsUsageError(r, c.words[0])) << r.exit_code << " " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Created(), std::vector<std::string>{});
  }
}

// The accepted forms: "--name=value", and "--" before a positional argument that starts
// with "--".
TEST_F(HvdbOptionsTest, AcceptedForms) {
  RunResult r = Hvdb({"create", "--password=secret", "--", "--odd.edb"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(fs::exists(dir_ / "--odd.edb"));
  r = Hvdb({"ls", "--password", "secret", "--", "--odd.edb"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  r = Hvdb({"ls", "--password", "wrong", "--", "--odd.edb"});
  EXPECT_EQ(r.exit_code, 1) << "a wrong password is a failure, not a usage error";
}

}  // namespace
