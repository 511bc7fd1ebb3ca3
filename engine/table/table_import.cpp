/*
 * Creates a table with the column layout of another dataset and copies every row into it,
 * collecting problems in a text log. MapSourceType decides each source field's stored type, or
 * whether it is skipped. IsSourceBlobKind selects the fields whose first-record value is tested
 * for a picture, and NamesSkippedField filters the index definitions. ImportTable then creates and
 * opens the target and pairs source and target fields by their cut names. It appends one row per
 * source record, with AssignImported converting each non-null value by the target field's type.
 */
#include "engine/table/table_import.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/container/locale_text.h"
#include "engine/table/blob_store.h"
#include "engine/table/data_source.h"
#include "engine/table/easy_table.h"
#include "engine/table/naming.h"
#include "engine/table/table_rebuild.h"

namespace hv {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Type codes of the host platform that only arrive from foreign datasets.
constexpr TFieldType kFtTypedBinary = 19;  // and the two OLE kinds, 20 and 21
constexpr TFieldType kFtParadoxOle = 20;
constexpr TFieldType kFtDBaseOle = 21;
constexpr TFieldType kFtFixedChar = 23;

struct TMappedType {
  // keep_size marks the types whose declared source size becomes the new field's Size. Every other
  // type gets Size 0.
  TFieldType type = kFtUnknown;  // kFtUnknown: not storable
  bool keep_size = false;
};

TMappedType MapSourceType(TFieldType source) {
  switch (source) {
    case kFtString:
    case kFtFixedChar:
      return {kFtString, true};
    case kFtSmallInt:
    case kFtInteger:
    case kFtWord:
    case kFtBoolean:
    case kFtLargeInt:
    case kFtDate:
    case kFtTime:
    case kFtDateTime:
    case kFtAutoInc:
    case kFtBlob:
    case kFtMemo:
    case kFtGraphic:
    case kFtFmtMemo:
      return {source, false};
    case kFtBCD:
      return {kFtFloat, false};
    case kFtTypedBinary:
    case kFtParadoxOle:
    case kFtDBaseOle:
      return {kFtBlob, false};
    case kFtWideString:
      return {kFtWideString, true};
    default:
      // Any other type the engine supports keeps both its type and its size. The remaining types
      // are skipped.
      if (IsSupportedFieldType(source)) return {source, true};
      return {};
  }
}

bool IsSourceBlobKind(TFieldType type) {
  // A range over type codes from kFtBlob up to 21, so it relies on the numeric order of the type
  // constants.
  return type >= kFtBlob && type <= kFtDBaseOle;
}

// Assigns a source value to a field of the new table, by the new field's type.
void AssignImported(TField& target, const TField& source) {
  switch (target.DataType()) {
    case kFtString:
    case kFtWideString:
      if (target.DataType() == kFtWideString) {
        // WideString takes the raw value, and String goes through AsString.
        target.SetValue(source.Value());
      } else {
        target.SetAsString(source.AsString());
      }
      break;
    case kFtSmallInt:
    case kFtInteger:
    case kFtWord:
    case kFtAutoInc:
      target.SetAsInteger(source.AsInteger());
      break;
    case kFtLargeInt:
      target.SetAsLargeInt(source.AsLargeInt());
      break;
    case kFtBoolean:
      target.SetAsBoolean(source.AsBoolean());
      break;
    case kFtFloat:
    case kFtCurrency:
    case kFtBCD:
      // FloatOf reads the source value as a double for all three numeric targets.
      target.SetAsFloat(FloatOf(source));
      break;
    case kFtDate:
    case kFtTime:
    case kFtDateTime:
      target.SetAsDateTime(source.AsDateTime());
      break;
    case kFtBlob:
    case kFtMemo:
    case kFtGraphic:
    case kFtFmtMemo: {
      const std::vector<uint8_t> bytes = source.AsBytes();
      target.SetAsBytes(bytes);
      break;
    }
    default:  // Bytes and anything else: the value as it is
      target.SetValue(source.Value());
      break;
  }
}

// Whether the lower-cased field list of an index names a skipped field (as a substring).
bool NamesSkippedField(const TIndexDef& def, const std::vector<std::string>& skipped) {
  // A substring test on the lower-cased list. For example, a skipped field "id" also drops an
  // index on "width".
  const std::string fields = AnsiLowerCase(def.Fields);
  return std::any_of(skipped.begin(), skipped.end(), [&](const std::string& name) {
    return fields.find(AnsiLowerCase(name)) != std::string::npos;
  });
}

}  // namespace

bool ImportTable(TEasyTable& target, TDataSource* source, const TIndexDefs* index_defs,
                 std::string& log, const TTableProgress& progress) {
  // The lock object lives until the function returns, so every check, the creation and the whole
  // row copy run under it.
  TEasySessionLock engine(TableSession(target));
  if (target.Active())
    throw std::runtime_error("Error in TEasyDataset.InternalImportTable - table is opened.");
  CheckTableNotBusy(target, "InternalImportTable");
  if (source == nullptr)
    throw std::runtime_error("Error in TEasyDataset.ImportTable - dataSource 0 pointer.");
  TDataSet* from = source->DataSet();
  if (from == nullptr)
    throw std::runtime_error("Error in TEasyDataset.ImportTable - dataSet 0 pointer.");
  // An open source dataset passes even without field definitions.
  if (from->FieldDefs().Count() == 0 && !from->Active())
    throw std::runtime_error("Error in TEasyDataset.ImportTable - dataSet.FieldDefs 0 pointer.");
  if (!from->Active()) from->Open();

  bool result = true;
  log.clear();
  auto add_line = [&](const std::string& line) {
    log += line;
    log += kLineEnd;
  };
  // Earlier definitions on the target are dropped, so only the imported ones are created.
  target.FieldDefs().Clear();
  target.IndexDefs().Clear();

  // The source's first record tells which BLOB fields hold pictures.
  from->First();
  std::vector<std::string> skipped;
  for (const TFieldDef& def : from->FieldDefs()) {
    std::string name = def.Name;
    if (name.size() > static_cast<size_t>(kMaxNameLength)) {
      name.resize(kMaxNameLength);
      add_line("Field name longer than " + std::to_string(kMaxNameLength) +
               " chars is not supported! FieldName = " + name + " is truncated.");
      result = false;
    }
    const TMappedType mapped = MapSourceType(def.Type);
    if (mapped.type == kFtUnknown) {
      add_line("Field type not supported! FieldName = " + name + ". Field skipped.");
      // The uncut source name is recorded, which is the name the index filter compares.
      skipped.push_back(def.Name);
      result = false;
      continue;
    }
    TFieldType type = mapped.type;
    // Only a non-empty source with a non-null value can promote a BLOB field to Graphic. Otherwise
    // it keeps its mapped type.
    if (IsSourceBlobKind(def.Type) && !from->IsEmpty()) {
      if (const TField* field = from->FindField(def.Name); field != nullptr && !field->IsNull()) {
        if (TBLOBStore::IsStreamGraphic(field->AsBytes())) type = kFtGraphic;
      }
    }
    target.FieldDefs().Add(name, type, mapped.keep_size ? def.Size : 0, def.Required);
  }
  if (target.FieldDefs().Count() == 0) {
    add_line("All fields in table were skipped, so table is also skipped.");
    throw std::runtime_error("Cannot create table without fields");
  }

  if (index_defs != nullptr) {
    for (const TIndexDef& def : *index_defs) {
      if (def.Name.empty()) continue;
      if (NamesSkippedField(def, skipped)) {
        add_line("Index contains skipped field! IndexName = " + def.Name + ". Index skipped.");
        continue;
      }
      TIndexDef& copy = target.IndexDefs().Add(def.Name, def.Fields, def.Options);
      copy.DescFields = def.DescFields;
      copy.CaseInsFields = def.CaseInsFields;
    }
  }

  try {
    target.CreateTable();
  } catch (const std::exception&) {
    // The extra line end leaves a blank line in the log before this message.
    log += kLineEnd;
    add_line("Table cannot be created!");
    return false;
  }
  try {
    target.Open();
  } catch (const std::exception&) {
    log += kLineEnd;
    add_line("Table cannot be opened!");
    return false;
  }

  // Pairs (source field, new field) by name.
  std::vector<std::pair<TField*, TField*>> pairs;
  for (int i = 0; i < from->FieldCount(); ++i) {
    TField& field = from->Fields(i);
    std::string name = field.FieldName();
    // Cut the same way as the field definitions, so cut names still find their new field. Skipped
    // fields find none and are left out of the pairs.
    if (name.size() > static_cast<size_t>(kMaxNameLength)) name.resize(kMaxNameLength);
    if (TField* to = target.FindField(name)) pairs.emplace_back(&field, to);
  }

  const int count = from->RecordCount();
  // A zero count divides by 0.000001 instead of zero. For example, 4 records report 0, 25, 50 and
  // 75, and then 100 after the loop.
  const double step = 100.0 / (count > 0 ? static_cast<double>(count) : 0.000001);
  double percent = 0;
  for (from->First(); !from->Eof(); from->Next()) {
    if (progress) progress(percent);
    percent += step;
    try {
      target.Append();
      for (auto& [src, dst] : pairs) {
        // Null source values are left unassigned, so the new field keeps whatever value Append
        // gave it.
        if (src->IsNull()) continue;
        AssignImported(*dst, *src);
      }
      target.Post();
    } catch (const std::exception&) {
      add_line("Insert records error, record number = !" + std::to_string(from->RecNo()));
      result = false;
      // Cancelling the failed row keeps the next Append from starting on top of a row still being
      // edited.
      if (target.Editing()) target.Cancel();
    }
  }
  if (progress) progress(100.0);
  return result;
}

}  // namespace hv
