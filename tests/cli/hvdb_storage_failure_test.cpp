// hvdb over a catalogue that cannot be read or written whole: a bit flipped in a data page
// of a table, a container file cut short, and a full volume (the file size limit of the
// hvdb process). Every command that meets it exits non-zero with the engine's message;
// nothing prints rows of ID 0, and a failed change leaves the catalogue as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/container/integer_array.h"
#include "engine/container/single_file_system.h"

#include "tests/support/command_run.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "bluetopaz";  // the catalogue's own

using hv::test::ReadText;
using hv::test::RunResult;
using hv::test::ShellQuoted;

// Lines of `out` that are rows whose first column is 0.
int RowsOfIdZero(const std::string& out) {
  int n = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) n += line.rfind("0\t", 0) == 0 ? 1 : 0;
  return n;
}

class HvdbStorageFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hvdb_ = fs::read_symlink("/proc/self/exe").parent_path() / "hvdb";
    ASSERT_TRUE(fs::exists(hvdb_)) << "hvdb is not built next to the test: " << hvdb_;
    dir_ = fs::temp_directory_path() /
           ("hvdb_storage_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = (dir_ / "F").string();
    ASSERT_EQ(Run({"create-catalogue", file_, "--entries", "120"}).exit_code, 0);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // hvdb with `args`; with `limit_kb` > 0 no file may grow beyond that many KiB (the volume
  // is full).
  RunResult Run(const std::vector<std::string>& args, long limit_kb = 0) {
    std::string command = ShellQuoted(hvdb_.string());
    for (const std::string& a : args) command += " " + ShellQuoted(a);
    if (limit_kb > 0) {
      command = "bash -c " + ShellQuoted("trap '' XFSZ; ulimit -f " + std::to_string(limit_kb) +
                                         "; exec " + command);
    }
    const fs::path err = dir_ / "stderr.txt";
    return hv::test::RunCommand(command, err);
  }
  RunResult Sql(const std::string& statement, long limit_kb = 0) {
    return Run({"sql", file_, statement, "--password", kPassword}, limit_kb);
  }

  // Byte offsets in the container file of the data pages of `path`, in file order.
  std::vector<int64_t> DataPageOffsets(const std::string& path) {
    hv::TESingleFileSystem container(file_, hv::kFileModeRead, false, kPassword);
    const int32_t entry = container.Directory().FindEntry(path);
    EXPECT_GE(entry, 0) << path;
    if (entry < 0) return {};
    hv::TIntegerArray* maps = nullptr;
    hv::TIntegerArray* data = nullptr;
    container.PageMaps().GetMaps(container.Directory().ReadEntry(entry), maps, data);
    std::vector<int64_t> offsets;
    const int64_t page = container.PageFile().PageSize();
    const int64_t base = container.PageFile().Stream().EmbedOffset() + 280;  // the part header
    for (const int32_t p : data->Items()) offsets.push_back(base + p * page);
    return offsets;
  }

  long FileKb() const { return static_cast<long>((fs::file_size(file_) + 1023) / 1024); }

  fs::path hvdb_;
  fs::path dir_;
  std::string file_;
};

TEST_F(HvdbStorageFailureTest, DamagedOrMissingRecordPagesFailEveryCommandThatReadsThem) {
  const std::vector<int64_t> pages = DataPageOffsets("cheat.dat");
  ASSERT_GE(pages.size(), 3u);
  const std::string intact = ReadText(file_);
  struct Case {
    std::string what;
    std::string bytes;
  };
  std::string flipped = intact;
  flipped[static_cast<size_t>(pages[1] + 32 + 100)] ^= 0x10;  // inside the second data page
  // Cut short in the middle of the last records page (the rest of the container with it).
  const std::string cut = intact.substr(0, static_cast<size_t>(pages.back() + 1000));
  for (const Case& c : {Case{"a bit flipped", flipped}, Case{"cut short", cut}}) {
    SCOPED_TRACE(c.what);
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << c.bytes;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"sql", file_, "select ID, Titel from cheat", "--password",
                                   kPassword},
          std::vector<std::string>{"sql", file_, "delete from cheat where ID = 1", "--password",
                                   kPassword},
          std::vector<std::string>{"export", file_, "cheat", "--csv", "-"}}) {
      SCOPED_TRACE(args[2]);
      const RunResult r = Run(args);
      EXPECT_NE(r.exit_code, 0) << r.out;
      EXPECT_NE(r.err.find("Stream read error"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Table \"cheat\""), std::string::npos) << r.err;
      EXPECT_EQ(RowsOfIdZero(r.out), 0);
      EXPECT_EQ(r.out.find("row(s) affected"), std::string::npos) << r.out;
    }
  }
  // The other tables read as before.
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << flipped;
  const RunResult walk = Sql("select ID from walk where ID = 1");
  EXPECT_EQ(walk.exit_code, 0) << walk.err;
}

TEST_F(HvdbStorageFailureTest, InsertOnAFullVolumeFailsAndTheTableKeepsItsRows) {
  const RunResult before = Sql("select ID, Titel from cheat");
  ASSERT_EQ(before.exit_code, 0) << before.err;
  // Letters that do not compress away: the value needs room the container does not have.
  std::string memo;
  for (uint32_t x = 12345; memo.size() < 100000;) {
    x = x * 1103515245u + 12345u;
    memo += static_cast<char>('a' + (x >> 16) % 26);
  }
  const std::string insert = "insert into cheat (Titel, Text) values ('New', '" + memo + "')";
  const RunResult full = Sql(insert, FileKb());
  EXPECT_NE(full.exit_code, 0);
  EXPECT_EQ(full.out.find("OK"), std::string::npos) << full.out;
  EXPECT_FALSE(full.err.empty());
  EXPECT_EQ(Sql("select ID, Titel from cheat").out, before.out);
  const RunResult check = Run({"check", file_, "--password", kPassword});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("0 violation(s)"), std::string::npos) << check.out;
  // With room again, the same insert is stored.
  const RunResult room = Sql(insert);
  EXPECT_EQ(room.exit_code, 0) << room.err;
  EXPECT_EQ(room.out, "OK\n");
  const RunResult stored = Sql("select ID from cheat where Titel = 'New'");
  EXPECT_NE(stored.out.find("1 row(s)"), std::string::npos) << stored.out;
}

TEST_F(HvdbStorageFailureTest, PutOnAFullVolumeLeavesTheOldEntry) {
  const fs::path small = dir_ / "small.txt";
  const fs::path large = dir_ / "large.bin";
  std::ofstream(small, std::ios::binary) << "the old entry\n";
  std::ofstream(large, std::ios::binary) << std::string(300000, 'L');
  ASSERT_EQ(Run({"put", file_, "notes\\a.txt", small.string(), "--password", kPassword}).exit_code,
            0);
  const RunResult full =
      Run({"put", file_, "notes\\a.txt", large.string(), "--password", kPassword}, FileKb());
  EXPECT_NE(full.exit_code, 0);
  EXPECT_NE(full.err.find("-17"), std::string::npos) << full.err;
  const RunResult cat = Run({"cat", file_, "notes\\a.txt", "--password", kPassword});
  EXPECT_EQ(cat.exit_code, 0) << cat.err;
  EXPECT_EQ(cat.out, "the old entry\n");
  const RunResult ls = Run({"ls", file_, "--password", kPassword});
  EXPECT_EQ(ls.out.find("~put"), std::string::npos) << ls.out;
}

}  // namespace
