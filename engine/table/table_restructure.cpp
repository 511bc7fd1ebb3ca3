#include "engine/table/table_restructure.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/table/easy_table.h"
#include "engine/table/field_defs.h"
#include "engine/table/table_rebuild.h"

namespace hv {
namespace {

constexpr TFieldType kFtFixedChar = 23;

// Assigns a backup value to a field of the new table, by the backup field's type. Bytes
// values are not carried.
void AssignCarried(TField& target, const TField& source) {
  switch (source.DataType()) {
    case kFtString:
    case kFtMemo:
    case kFtFmtMemo:
    case kFtFixedChar:
      target.SetAsString(source.AsString());
      break;
    case kFtSmallInt:
    case kFtInteger:
    case kFtWord:
    case kFtAutoInc:
      target.SetAsInteger(source.AsInteger());
      break;
    case kFtBoolean:
      target.SetAsBoolean(source.AsBoolean());
      break;
    case kFtFloat:
    case kFtCurrency:
    case kFtBCD:
      target.SetAsFloat(FloatOf(source));
      break;
    case kFtDate:
    case kFtTime:
    case kFtDateTime:
      target.SetAsDateTime(source.AsDateTime());
      break;
    case kFtBlob:
    case kFtGraphic: {
      const std::vector<uint8_t> bytes = source.AsBytes();
      target.SetAsBytes(bytes);
      break;
    }
    case kFtWideString:
      target.SetValue(source.Value());
      break;
    case kFtLargeInt:
      target.SetAsLargeInt(source.AsLargeInt());
      break;
    default:
      break;
  }
}

// Where each backup field's values go in the new table (nullptr: dropped).
std::vector<TField*> MapCarriedFields(TEasyTable& backup, TEasyTable& table) {
  std::vector<TField*> to(static_cast<size_t>(backup.FieldCount()), nullptr);
  for (int i = 0; i < backup.FieldCount(); ++i) {
    const TField& field = backup.Fields(i);
    if (field.DataType() == kFtBytes) continue;
    if (TField* same = table.FindField(field.FieldName())) {
      to[static_cast<size_t>(i)] = same;
    } else if (i < table.FieldCount()) {
      // A column whose name changed at its position and whose type stayed.
      TField& renamed = table.Fields(i);
      if (backup.FindField(renamed.FieldName()) == nullptr &&
          renamed.DataType() == field.DataType()) {
        to[static_cast<size_t>(i)] = &renamed;
      }
    }
  }
  return to;
}

}  // namespace

std::string RestructureBackupName(TEasyTable& table) {
  TEasyTable probe;
  ConfigureLike(probe, table);
  const std::string base = table.TableName() + "_backup";
  std::string name = base;
  probe.SetTableName(name);
  for (int n = 0; probe.Exists(); ++n) {
    name = base + std::to_string(n);
    probe.SetTableName(name);
  }
  return name;
}

void RestructureTable(TEasyTable& table, const TFieldDefs& fields, const TIndexDefs& indexes,
                      uint8_t compression_level, std::string_view password, bool encrypted,
                      int32_t blob_block_size, const TTableProgress& progress) {
  TEasySessionLock engine(TableSession(table));
  if (table.Active())
    throw std::runtime_error("Error in TEasyDataset.InternalRestructureTable - table is opened.");
  CheckTableNotBusy(table, "InternalRestructureTable");

  // The new definitions (copied first: the caller may hand in the table's own lists).
  const TFieldDefs new_fields = fields;
  TIndexDefs new_indexes;
  for (const TIndexDef& def : indexes) {
    if (def.Name.starts_with("@")) continue;
    TIndexDef& copy = new_indexes.Add(def.Name, def.Fields, def.Options);
    copy.DescFields = def.DescFields;
    copy.CaseInsFields = def.CaseInsFields;
  }

  // The dataset's former settings, given back when the restructure fails.
  const std::string name = table.TableName();
  const TFieldDefs old_fields = table.FieldDefs();
  const TIndexDefs old_indexes = table.IndexDefs();
  const std::string old_password = table.Password();
  const bool old_encrypted = table.Encrypted();
  const int32_t old_block_size = table.BLOBBlockSize();
  const uint8_t old_compression = table.BLOBCompression();

  const std::string backup_name = RestructureBackupName(table);
  table.RenameTable(backup_name);
  table.SetTableName(name);

  TEasyTable backup;
  ConfigureLike(backup, table);
  backup.SetTableName(backup_name);
  backup.SetPassword(old_password);

  // Puts the former table back under its own name: the partial new table goes first.
  auto restore = [&] {
    // Each step is tried whatever the one before met: the caller raises the error that
    // made the restructure fail, which a failure of the clean-up must not replace.
    try {
      table.Close();
    } catch (...) {
    }
    try {
      backup.Close();
    } catch (...) {
    }
    try {
      if (table.Exists()) table.DeleteTable();
    } catch (...) {
    }
    backup.RenameTable(name);
    table.FieldDefs() = old_fields;
    table.IndexDefs() = old_indexes;
    table.SetPassword(old_password);
    table.SetEncrypted(old_encrypted);
    table.SetBLOBBlockSize(old_block_size);
    table.SetBLOBCompression(old_compression);
  };

  try {
    backup.Open();
  } catch (...) {
    backup.RenameTable(name);
    throw;
  }

  try {
    table.FieldDefs() = new_fields;
    table.IndexDefs() = new_indexes;
    table.SetBLOBBlockSize(blob_block_size);
    table.SetBLOBCompression(compression_level);
    table.SetPassword(std::string(password));
    table.SetEncrypted(encrypted);
    table.CreateTable();
    table.Open();
  } catch (const std::exception& e) {
    const std::string message = e.what();
    restore();
    throw std::runtime_error("Error in TEasyDataset.RestructureTable - " + message);
  }

  try {
    const std::vector<TField*> to = MapCarriedFields(backup, table);
    const int count = backup.RecordCount();
    const double step = 100.0 / (count > 0 ? static_cast<double>(count) : 0.000001);
    double percent = 0;
    for (backup.First(); !backup.Eof(); backup.Next()) {
      if (progress) progress(percent);
      percent += step;
      table.Append();
      for (int i = 0; i < backup.FieldCount(); ++i) {
        TField* target = to[static_cast<size_t>(i)];
        const TField& field = backup.Fields(i);
        if (target == nullptr || field.IsNull()) continue;
        AssignCarried(*target, field);
      }
      table.Post();
    }
  } catch (const std::exception& e) {
    const std::string message = e.what();
    try {
      if (table.Editing()) table.Cancel();
    } catch (...) {
      // The error raised below names the failure; restore() drops the row anyway.
    }
    restore();
    throw std::runtime_error(
        "Error in TEasyDataset.RestructureTable - error while saving data. Restructure "
        "aborted. " +
        message);
  }

  table.Close();
  backup.Close();
  backup.DeleteTable();
  if (progress) progress(100.0);
}

}  // namespace hv
