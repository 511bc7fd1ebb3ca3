// Opens arbitrary bytes as a table: a 32-bit little-endian length n, then n bytes of
// <t>.dat, then the rest as <t>.idx, in a memory store. A table that opens has every record
// read (decrypted and checked with the password "fuzz" when encrypted), every index built,
// one record deleted and one added, and is closed again. Must never crash; damaged input
// gives an open result or an exception.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <span>

#include "engine/container/plain_file_system.h"
#include "engine/table/data_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hv;
  if (size < 4) return 0;
  uint32_t n = 0;
  std::memcpy(&n, data, 4);
  data += 4;
  size -= 4;
  n = static_cast<uint32_t>(std::min<size_t>(n, size));
  static bool quiet = [] {
    SetDataManagerErrorHandler([](const std::string&) {});
    return true;
  }();
  (void)quiet;

  TMemoryPlainFileSystem memory("fuzz");
  {
    TAbstractFile* dat = memory.OpenFile("t.dat", true, false, false);
    dat->Write(std::span<const uint8_t>(data, n));
    if (size > n) {
      TAbstractFile* idx = memory.OpenFile("t.idx", true, false, false);
      idx->Write(std::span<const uint8_t>(data + n, size - n));
    }
  }
  TSimpleDatabaseStore db("fuzz", &memory);
  TDataManagerClientSettings client;
  client.password = "fuzz";
  TEasyDataManager* m = aaGetDataManager("t", &db);
  int rc = -1;
  try {
    rc = m->ConnectDataset(client);
  } catch (const std::exception&) {
  }
  if (rc != 0) {
    aaReleaseDataManager(m);
    return 0;
  }
  try {
    for (int32_t p = 0; p < m->RecordCount(); ++p) m->GetRecordPtr(p);
    m->Indexes().UpdateAllIndexes();
    if (m->RecordCount() > 0) m->aaDeleteRecord(0, 0);
    m->AddRecord(m->NewRecordBuffer(m->Header().LastAutoInc + 1), 0);
  } catch (const std::exception&) {
  }
  aaDisconnectDataset(m, client);
  return 0;
}
