// Opening a table reads only the file header of its BLOB header image: damage behind that
// header is still found, by the first statement that reads a BLOB value, with the image's own
// message, and again by every such statement after it; statements that read no BLOB value
// are not held up by it. Damage to the file header itself still fails the open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/container/compression.h"
#include "engine/sql/easy_query.h"
#include "engine/table/easy_table.h"
#include "tests/engine/table/easy_table_fixture.h"

namespace hv {
namespace {

class SqlBLOBHeadersTest : public testing::EasyTableTest {
 protected:
  void SetUp() override {
    EasyTableTest::SetUp();
    TEasyTable& t = Cheat();
    for (int i = 0; i < 3; ++i) {
      Add(t, "Titel " + std::to_string(i), i);
      t.Edit();
      t.FieldByName("Text").SetAsString("Body " + std::to_string(i));
      t.Post();
    }
    t.Close();
  }

  std::string BifPath() const { return dir_ + "/cheat.bif"; }

  // The image inflated, changed by `change`, deflated and written back as the .bif.
  template <typename F>
  void ChangeImage(F change) {
    std::ifstream in(BifPath(), std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    in.close();
    ASSERT_GE(file.size(), 4u);
    size_t size = file[0] | file[1] << 8 | file[2] << 16 | static_cast<size_t>(file[3]) << 24;
    std::vector<uint8_t> image;
    ASSERT_TRUE(aaDecompressBuffer(std::span<const uint8_t>(file).subspan(4), image,
                                   TCompressionLevel::clFastest, size));
    change(image);
    std::vector<uint8_t> packed;
    size_t packed_size = 0;
    ASSERT_TRUE(aaCompressBuffer(std::span<const uint8_t>(image), packed,
                                 TCompressionLevel::clFastest, packed_size));
    std::ofstream out(BifPath(), std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(image.size() >> (8 * i)));
    out.write(reinterpret_cast<const char*>(packed.data()),
              static_cast<std::streamsize>(packed_size));
  }

  static void PutInt32(std::vector<uint8_t>& image, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) image.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
  }

  // The rows of a statement, fields joined with "|", or the message it raised.
  std::string Run(const std::string& sql) {
    return Message([&] {
      TEasyQuery q;
      q.SetDatabaseStore(db_.get());
      q.SetSQLText(sql);
      q.Open();
      std::string rows;
      for (int i = 0; i < q.RecordCount(); ++i) {
        for (int f = 0; f < q.FieldCount(); ++f)
          rows += (f > 0 ? "|" : "") + q.ReadRow(i, f).ToString();
        rows += ";";
      }
      throw std::runtime_error(rows);
    });
  }
};

TEST_F(SqlBLOBHeadersTest, DamageBehindTheFileHeaderIsFoundByTheStatementReadingABLOB) {
  ASSERT_EQ(Run("select Text from cheat where wieoft = 1"), "Body 1;");
  const std::string damaged = "Table is corrupted - blob headers are damaged. TableName = cheat";
  const struct {
    const char* what;
    size_t at;  // in the image
    int32_t value;
  } cases[] = {
      {"negative part count", 24 + 32, -2},
      {"part list inside the headers", 24 + 32 + 4, 30},
      {"stored size beyond its blocks", 24 + 32 + 8, 1 << 20},
      {"negative first block", 24 + 3 * 32, -1},
  };
  std::ifstream in(BifPath(), std::ios::binary);
  const std::string sound{std::istreambuf_iterator<char>(in), {}};
  in.close();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChangeImage([&](std::vector<uint8_t>& image) { PutInt32(image, c.at, c.value); });
    EXPECT_EQ(Run("select Titel, wieoft from cheat where wieoft >= 1 order by wieoft"),
              "Titel 1|1;Titel 2|2;");
    EXPECT_EQ(Run("select count(*) from cheat"), "3;");
    EXPECT_EQ(Run("select Text from cheat where wieoft = 1"), damaged);
    EXPECT_EQ(Run("select upper(Text) from cheat"), damaged);
    // The sound file back: the values read again.
    std::ofstream(BifPath(), std::ios::binary | std::ios::trunc) << sound;
    EXPECT_EQ(Run("select Text from cheat where wieoft = 0"), "Body 0;");
  }
}

TEST_F(SqlBLOBHeadersTest, DamagedFileHeaderFailsTheOpen) {
  const std::string corrupted =
      "TEasyDataset.OpenTable - table \"cheat\" has a corrupted blob headers.";
  auto open = [&] {
    return Message([&] {
      TEasyTable& t = Table("cheat");
      t.Open();
      t.Close();
    });
  };
  ASSERT_EQ(open(), "(no exception)");
  ChangeImage([&](std::vector<uint8_t>& image) { PutInt32(image, 0, 0); });  // block size 0
  EXPECT_EQ(open(), corrupted);
  EXPECT_THAT(Run("select count(*) from cheat"), ::testing::HasSubstr("Native error: 00004"));
  {
    std::ofstream out(BifPath(), std::ios::binary | std::ios::trunc);
    out.write("\x60\0\0\0garbage", 11);  // no zlib stream
  }
  EXPECT_EQ(open(), corrupted);
}

}  // namespace
}  // namespace hv
