// A BLOB value that matched its CRC is not checked again while its table's data file in a
// container stays unchanged, so reopened tables skip the check. Whatever could make the bytes
// differ since must bring the check back: the data file changed underneath, or an encrypted
// table opened with another password.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "blob_test_support.h"
#include "data_manager_fixture.h"
#include "engine/container/esfs_plain_file_system.h"
#include "engine/container/page_file.h"
#include "engine/table/blob_store.h"

namespace hv {
namespace {

using blob_test::MessageOf;

constexpr int32_t kMemo = 1;
constexpr int32_t kRecords = 8000;  // a header image of about 320 KB: kept between opens
constexpr int32_t kProbe = 4242;

std::vector<uint8_t> Value(int32_t i) {
  const std::string s = "value " + std::to_string(i) + " of the table, long enough to matter";
  return {s.begin(), s.end()};
}

struct Case {
  const char* name;
  bool encrypted;
};

class CheckedBLOBValuesTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    testing::PinLocale();
    dir_ = testing::MakeTempDir();
    path_ = dir_ + "/db.hvdb";
    files_ = std::make_unique<TESFSPlainFileSystem>(path_, true, false, false, dfmNormal,
                                                    kStoreKindContainer, "");
    bif_ = files_->OpenFile("t.bif", true, false, false);
    bdf_ = files_->OpenFile("t.bdf", true, false, false);
    log_ = std::make_unique<TDirectBLOBWriteLog>(*bdf_);
    settings_.table_name = "t";
    settings_.encrypted = GetParam().encrypted;
    settings_.password = GetParam().encrypted ? "right" : "";
    settings_.field_types = {kFtInteger, kFtMemo};
    TBLOBStore store(settings_, *bif_, *bdf_, *log_);
    for (int32_t r = 0; r < kRecords; ++r) {
      store.aaAddBLOBRecord();
      store.WriteBLOBValue(Value(r), kMemo, r);
    }
    store.SaveBLOBHeaders();
  }
  void TearDown() override {
    files_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The probe's value read through a new open of the table's files.
  std::vector<uint8_t> ReadProbe(const std::string& password) {
    TBLOBStoreSettings settings = settings_;
    settings.password = password;
    TBLOBStore store(settings, *bif_, *bdf_, *log_);
    store.LoadBLOBHeaders();
    std::vector<uint8_t> out;
    store.ReadBLOBValue(out, kMemo, kProbe);
    return out;
  }

  std::string dir_;
  std::string path_;
  std::unique_ptr<TESFSPlainFileSystem> files_;
  TAbstractFile* bif_ = nullptr;
  TAbstractFile* bdf_ = nullptr;
  std::unique_ptr<TDirectBLOBWriteLog> log_;
  TBLOBStoreSettings settings_;
};

TEST_P(CheckedBLOBValuesTest, ACheckedValueIsCheckedAgainOnceItsBytesMayDiffer) {
  // The first open parses the image; later ones find it kept and remember checked values.
  for (int open = 0; open < 3; ++open) EXPECT_EQ(ReadProbe(settings_.password), Value(kProbe));

  if (GetParam().encrypted) {
    EXPECT_EQ(MessageOf([&] { ReadProbe("wrong"); }),
              "Error in TEasyDataManager.aaReadBLOBValue - crc error");
    return;
  }
  // The first byte of the stored value, changed straight in the data file and put back.
  std::vector<uint8_t> bytes(static_cast<size_t>(bdf_->GetSize()));
  bdf_->SetPosition(0);
  bdf_->ReadBuffer(bytes);
  const std::vector<uint8_t> probe = Value(kProbe);
  const auto at = std::search(bytes.begin(), bytes.end(), probe.begin(), probe.end());
  ASSERT_NE(at, bytes.end());
  auto put = [&](uint8_t c) {
    bdf_->SetPosition(static_cast<int32_t>(at - bytes.begin()));
    bdf_->WriteBuffer(std::vector<uint8_t>{c});
  };
  const std::string crc_error = "Error in TEasyDataManager.aaReadBLOBValue - crc error";
  put('V');
  EXPECT_EQ(MessageOf([&] { ReadProbe(""); }), crc_error);  // in a table opened afterwards
  put('v');
  EXPECT_EQ(ReadProbe(""), Value(kProbe));
  EXPECT_EQ(ReadProbe(""), Value(kProbe));

  // ... and while a table is open that has read the value before.
  TBLOBStore store(settings_, *bif_, *bdf_, *log_);
  store.LoadBLOBHeaders();
  std::vector<uint8_t> out;
  store.ReadBLOBValue(out, kMemo, kProbe);
  EXPECT_EQ(out, Value(kProbe));
  put('V');
  EXPECT_EQ(MessageOf([&] { store.ReadBLOBValue(out, kMemo, kProbe); }), crc_error);
  put('v');
  store.ReadBLOBValue(out, kMemo, kProbe);
  EXPECT_EQ(out, Value(kProbe));
}

INSTANTIATE_TEST_SUITE_P(Tables, CheckedBLOBValuesTest,
                         ::testing::Values(Case{"Plain", false}, Case{"Encrypted", true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace hv
