// hvdb sub-commands over tables: table (header, field headers, indexes and rows of one
// table) and check (every table of a database: index arrays, BLOB headers, CRCs).
//
// FILE is a container file or a directory of plain table files. --password P opens a
// password-protected container and is also the table password unless --table-password is
// given. Tables are opened read-only.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/database_file.h"
#include "engine/container/container_check.h"
#include "engine/container/locale_text.h"
#include "engine/container/page_file.h"
#include "engine/container/pfs_manager.h"
#include "engine/container/plain_file_system.h"
#include "engine/container/single_file_system.h"
#include "engine/table/data_manager.h"
#include "engine/table/field_types.h"
#include "engine/table/index_file.h"
#include "engine/table/index_key.h"
#include "engine/table/table_check.h"

namespace {

using namespace hv;

// Prints the message on stderr and returns 1, so a command can return it as its exit status.
int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// An open table, closed at the end.
class OpenTable {
 public:
  // Connects to table `name` read-only through a data manager. If ConnectDataset throws, the
  // manager is released and the exception passed on. A non-zero result releases the manager and
  // leaves manager_ null, so the destructor disconnects only a connected table. Callers check
  // Result() before M(), which dereferences manager_.
  OpenTable(TSimpleDatabaseStore& db, const std::string& name, const std::string& password) {
    client_.read_only = true;
    client_.password = password;
    manager_ = aaGetDataManager(name, &db);
    try {
      result_ = manager_->ConnectDataset(client_);
    } catch (...) {
      aaReleaseDataManager(manager_);
      throw;
    }
    if (result_ != 0) {
      aaReleaseDataManager(manager_);
      manager_ = nullptr;
    }
  }
  ~OpenTable() {
    if (manager_ != nullptr) aaDisconnectDataset(manager_, client_);
  }
  int Result() const { return result_; }
  TEasyDataManager& M() { return *manager_; }

 private:
  TDataManagerClientSettings client_;
  TEasyDataManager* manager_ = nullptr;
  int result_ = 0;
};

// Turns an open result code into the engine's error text; any code not listed gives the generic
// text.
std::string OpenResultText(int rc, const std::string& table) {
  switch (rc) {
    case kOpenTableMissing:
      return "TEasyDataset.OpenTable - table \"" + table + "\" does not exist.";
    case kOpenInvalidPassword:
      return "TEasyDataset.OpenTable - invalid password.";
    case kOpenNoPassword:
      return "TEasyDataset.OpenTable - no password specified.";
    case kOpenFilesMissing:
      return "TEasyDataset.OpenTable - table \"" + table +
             "\" does not exist or some files of table are missed or locked.";
    case kOpenBLOBHeadersCorrupted:
      return "TEasyDataset.OpenTable - table \"" + table + "\" has a corrupted blob headers.";
    default:
      return "TEasyDataset.OpenTable - error.";
  }
}

// Renders one field of physical record `phys` for the row listing. For BLOB fields: no BLOB store
// gives "", zero parts gives "(null)", other non-text BLOBs give their size. Text BLOBs give at
// most 60 bytes, then "...", converted from ANSI to UTF-8. For example, a 100-byte memo prints its
// first 60 characters followed by "...".
std::string FieldText(TEasyDataManager& m, int32_t phys, int32_t field) {
  const FieldHeaderType& f = m.Layout().Field(field);
  if (IsBLOBType(f.FieldType)) {
    if (m.BLOBs() == nullptr) return "";
    const BLOBHeaderType& h = m.BLOBs()->Header(field, phys);
    if (h.PartCount() == 0) return "(null)";
    if (IsTextBLOBType(f.FieldType)) {
      std::vector<uint8_t> v;
      m.ReadBLOBValue(v, field, phys);
      std::string text(v.begin(), v.end());
      if (text.size() > 60) text = text.substr(0, 60) + "...";
      // Tabs and line breaks become spaces, so a value cannot split the tab-separated row.
      for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
      return AnsiToUtf8(text);
    }
    return "<" + std::to_string(h.ValueSize) + " bytes>";
  }
  const std::span<const uint8_t> record = m.GetRecordPtr(phys);
  const TETblValue v = m.Layout().ReadField(record, field);
  if (v.IsNull()) return "(null)";
  // buf is shared by the number formats below and by the hex dump, which writes two digits per
  // byte.
  char buf[64];
  switch (f.FieldType) {
    case kFtSmallInt:
      return std::to_string(v.AsSmallInt());
    case kFtWord:
      return std::to_string(v.AsWord());
    case kFtLargeInt:
      return std::to_string(v.AsLargeInt());
    case kFtBoolean:
      return v.AsBoolean() ? "true" : "false";
    case kFtFloat:
      std::snprintf(buf, sizeof buf, "%.15g", v.AsFloat());
      return buf;
    case kFtCurrency:
      std::snprintf(buf, sizeof buf, "%.4f", v.AsCurrency());
      return buf;
    case kFtDate:
    case kFtTime:
    case kFtDateTime:
      // Date and time values print as their floating-point number with eight decimals, not as
      // calendar text.
      std::snprintf(buf, sizeof buf, "%.8f", v.AsDateTime());
      return buf;
    case kFtString:
    case kFtInteger:
      return v.ToString();
    case kFtWideString:
      return Utf16ToUtf8(v.WideText());
    // Any other type is dumped as lowercase hex: bytes 0x0a and 0xff give "0aff".
    default: {
      std::string hex;
      for (uint8_t b : v.Data()) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        hex += buf;
      }
      return hex;
    }
  }
}

// Prints the table header, the field headers, the index headers, then the rows. `limit` below 0
// means every row, so --limit 0 prints only the column line.
void PrintTable(TEasyDataManager& m, int64_t limit) {
  const TableHeaderType& h = m.Header();
  std::printf("Table %s\n", m.TableName().c_str());
  std::printf("  Version %.2f (%s layout), RecordCount %d, FieldCount %d\n", h.Version,
              m.Headers().layout == TTableHeaderLayout::kCurrent ? "current" : "earlier",
              h.RecordCount, h.FieldCount);
  std::printf("  LastAutoInc %d, AutoIncFieldName %s, TableFlags 0x%02X\n", h.LastAutoInc,
              h.AutoIncFieldName.c_str(), h.TableFlags);
  std::printf("  BLOBCompressionLevel %d, Encrypted %d, ChangeCounter %d\n", h.BLOBCompressionLevel,
              h.Encrypted, h.ChangeCounter);
  std::printf("  RecSize %d, HeaderSize %lld\n", m.Layout().RecSize(),
              static_cast<long long>(m.Layout().HeaderSize()));
  std::printf("Fields\n");
  for (int32_t i = 0; i < m.Layout().FieldCount(); ++i) {
    const FieldHeaderType& f = m.Layout().Field(i);
    std::printf("  %3d %-30s %-10s code %2d size %5d%s\n", i, f.FieldName.c_str(),
                std::string(FieldTypeName(f.FieldType)).c_str(), f.FieldType, f.FieldSize,
                f.Required ? " required" : "");
  }
  std::printf("Indexes\n");
  for (int32_t i = 0; i < m.Indexes().Count(); ++i) {
    const IndexHeaderType& ix = m.Indexes().Header(i);
    std::string keys;
    for (int32_t k = 0; k < ix.KeyFieldCount; ++k) {
      const int32_t f = ix.KeyFields[static_cast<size_t>(k)];
      if (!keys.empty()) keys += ";";
      // A negative key field stands for the auto-increment field, named from the table header.
      keys += f < 0 ? h.AutoIncFieldName : m.Layout().Field(f).FieldName;
      if (ix.SortsDescending(k)) keys += " desc";
      if (ix.IgnoresCase(k)) keys += " nocase";
    }
    std::printf("  %3d %-30s (%s) options %d\n", i, ix.IndexName.c_str(), keys.c_str(),
                ix.IndexOptions);
  }
  std::printf("Rows\n");
  // The first column is the record ID, headed with the auto-increment field name.
  std::string line = h.AutoIncFieldName;
  for (int32_t i = 0; i < m.Layout().FieldCount(); ++i)
    line += "\t" + m.Layout().Field(i).FieldName;
  std::printf("%s\n", line.c_str());
  const int32_t count = m.RecordCount();
  const std::vector<int32_t>& order = m.Indexes().Array(0);
  for (int32_t n = 0; n < count && (limit < 0 || n < limit); ++n) {
    // Rows follow index 0: position n shows physical record order[n], and past the array's end n
    // itself is used. With order {2, 0, 1}, the first row shown is physical record 2.
    const int32_t phys = static_cast<size_t>(n) < order.size() ? order[static_cast<size_t>(n)] : n;
    line = std::to_string(m.Layout().GetRecordID(m.GetRecordPtr(phys)));
    for (int32_t i = 0; i < m.Layout().FieldCount(); ++i) line += "\t" + FieldText(m, phys, i);
    std::printf("%s\n", line.c_str());
  }
}

// Checks one open table; prints and counts each violation.
int PrintTableCheck(TEasyDataManager& m) {
  const TTableCheck check = CheckTable(m);
  for (const std::string& note : check.Notes)
    std::printf("  note %s: %s\n", m.TableName().c_str(), note.c_str());
  for (const std::string& v : check.Violations)
    std::printf("  VIOLATION %s: %s\n", m.TableName().c_str(), v.c_str());
  return static_cast<int>(check.Violations.size());
}

hv::cli::HvdbCommand table_cmd{
    "table",
    "table FILE TABLE [--limit N] [--password P] [--table-password P]  header, fields, rows",
    {"FILE", "TABLE", "--limit N", "--password P", "--table-password P"}, [](hv::cli::Args& a) {
      const std::string password = a.Option("password").value_or("");
      // Falls back to --password, so a single password serves both the container and its tables.
      const std::string table_password = a.Option("table-password").value_or(password);
      // The -1 fallback means every row; a given N must be 0 or more.
      const int64_t limit = a.Number("limit", -1, 0, INT64_MAX);
      const std::string file = a.At(0, "FILE");
      const std::string table = a.At(1, "TABLE");
      hv::cli::DatabaseFile db(file, password, hv::cli::DatabaseFile::Access::kRead);
      OpenTable t(db.Store(), table, table_password);
      // A table that cannot be opened exits 1 with the engine-style message for its result code.
      if (t.Result() != 0) return Fail(OpenResultText(t.Result(), table));
      PrintTable(t.M(), limit);
      return 0;
    }};

// Copies what `source` still gives into a new container `target`; prints what was lost.
int Repair(TESingleFileSystem& container, const std::string& source, const std::string& target,
           const std::string& password) {
  std::error_code ec;
  // The error_code form returns false instead of throwing when a path does not exist, as with a
  // new OUT. Only an existing OUT that is the same file as the source is refused.
  if (std::filesystem::equivalent(source, target, ec)) {
    return Fail("the repaired copy needs a file name of its own");
  }
  // Every lost item is printed on its own line. The result is 0 when nothing was lost and 2
  // otherwise; a refused target gives 1 through Fail.
  const TSalvage salvage = SalvageContainer(container, target, password);
  for (const std::string& lost : salvage.Lost) std::printf("  LOST %s\n", lost.c_str());
  std::printf("%zu file(s) saved to %s, %zu lost\n", salvage.Saved.size(), target.c_str(),
              salvage.Lost.size());
  return salvage.Lost.empty() ? 0 : 2;
}

// Checks the container itself (nothing for a directory); prints and counts each violation.
int PrintContainerCheck(hv::cli::DatabaseFile& db) {
  // A directory database has no container and adds no violations.
  TESingleFileSystem* container = db.Container();
  if (container == nullptr) return 0;
  const TContainerCheck check = CheckContainer(*container);
  for (const std::string& v : check.Violations)
    std::printf("  VIOLATION container: %s\n", v.c_str());
  std::printf("container: %d files, %d folders, %d pages, %s\n", check.Files, check.Folders,
              check.Pages, check.Violations.empty() ? "ok" : "violations");
  return static_cast<int>(check.Violations.size());
}

hv::cli::HvdbCommand repair_cmd{
    "repair",
    "repair FILE OUT [--password P]  copy every file of a container that can still be read "
    "into the new container OUT; lists what was lost (exit 2 when anything was)",
    {"FILE", "OUT", "--password P"}, [](hv::cli::Args& a) {
      const std::string password = a.Option("password").value_or("");
      const std::string file = a.At(0, "FILE");
      hv::cli::DatabaseFile db(file, password, hv::cli::DatabaseFile::Access::kRead);
      if (db.Container() == nullptr) return Fail(file + " is not a container");
      return Repair(*db.Container(), file, a.At(1, "OUT"), password);
    }};

hv::cli::HvdbCommand check_cmd{
    "check",
    "check FILE [--password P] [--table-password P] [--repair OUT]  verify the container "
    "(free-space maps, directory, page map chains) and every table; with --repair, then "
    "copy what can be read into the new container OUT",
    {"FILE", "--password P", "--table-password P", "--repair OUT"}, [](hv::cli::Args& a) {
      const std::string password = a.Option("password").value_or("");
      const std::string table_password = a.Option("table-password").value_or(password);
      const std::optional<std::string> repair = a.Option("repair");
      const std::string file = a.At(0, "FILE");
      hv::cli::DatabaseFile db(file, password, hv::cli::DatabaseFile::Access::kRead);
      // Violations accumulate: the container first, then each table that TableNames reports. A
      // table that fails to open, or throws while opening or checking, adds one violation, and the
      // loop moves on to the next table.
      int violations = PrintContainerCheck(db);
      for (const std::string& name : db.TableNames()) {
        try {
          OpenTable t(db.Store(), name, table_password);
          if (t.Result() != 0) {
            std::printf("  VIOLATION %s: %s\n", name.c_str(),
                        OpenResultText(t.Result(), name).c_str());
            ++violations;
            continue;
          }
          const int v = PrintTableCheck(t.M());
          std::printf("%s: %d records, %s\n", name.c_str(), t.M().RecordCount(),
                      v == 0 ? "ok" : "violations");
          violations += v;
        } catch (const std::exception& e) {
          std::printf("  VIOLATION %s: %s\n", name.c_str(), e.what());
          ++violations;
        }
      }
      // Printed before any repair, so the count covers only the checks.
      std::printf("%d violation(s)\n", violations);
      if (repair) {
        if (db.Container() == nullptr) return Fail(file + " is not a container");
        // A non-zero repair result (1 for the same file, 2 for losses) is returned at once in
        // place of the check's status. A clean repair falls through to it.
        if (const int lost = Repair(*db.Container(), file, *repair, password); lost != 0)
          return lost;
      }
      // Exit 2 when any check found a violation. Failures to open the database itself throw and
      // become exit 1 in main.
      return violations == 0 ? 0 : 2;
    }};

}  // namespace
