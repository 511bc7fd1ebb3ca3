/*
 * Converts a table's header and field headers between their in-memory structs and the byte images
 * stored at the start of the table file, in either of the two layouts. Each Serialize and Parse
 * function looks up one offset table for the layout and writes or reads every member at its fixed
 * offset. ReadTableHeaders first detects the layout from the version double, then parses the table
 * header and reads each field header one after another. MakeTableHeaders builds the headers of a
 * new table from field definitions. FindFieldNo resolves a name against headers built either way.
 */
#include "engine/table/table_header.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/container/little_endian.h"
#include "engine/container/locale_text.h"
#include "engine/table/date_time.h"
#include "engine/table/naming.h"

namespace hv {
namespace {

// Byte offsets of the two layouts.
struct TableOffsets {
  // Width of the whole name slot, counting its length byte, so the name itself holds at most
  // name_width - 1 characters.
  size_t name_width;  // length byte + characters
  size_t field_count, record_count, version, flags, blob_level, encrypted, filler, change_counter;
  size_t size;
};
// Field order matches TableOffsets. The last value is the total header size, which is also where
// the first field header begins.
constexpr TableOffsets kCurrentTable = {256, 260, 264, 268, 276, 277, 278, 279, 280, 284};
constexpr TableOffsets kEarlierTable = {24, 28, 32, 40, 48, 49, 50, 51, 52, 56};

struct FieldOffsets {
  size_t name_width, type, size, required, total;
};
// The type byte sits right after the name slot, so type equals name_width.
constexpr FieldOffsets kCurrentField = {256, 256, 259, 263, 267};
constexpr FieldOffsets kEarlierField = {21, 21, 24, 28, 32};

const TableOffsets& TableLayout(TTableHeaderLayout layout) {
  return layout == TTableHeaderLayout::kCurrent ? kCurrentTable : kEarlierTable;
}
const FieldOffsets& FieldLayout(TTableHeaderLayout layout) {
  return layout == TTableHeaderLayout::kCurrent ? kCurrentField : kEarlierField;
}

// No bounds check. Callers size `out` from the same offset table first.
template <typename T>
void Put(std::vector<uint8_t>& out, size_t offset, T value) {
  WriteLE<T>(out.data() + offset, value);
}

// No bounds check either. The Parse functions check the span length before any Get.
template <typename T>
T Get(std::span<const uint8_t> in, size_t offset) {
  return ReadLE<T>(in.data() + offset);
}

// Truncates after converting to Windows-1252, so the limit counts ANSI bytes. For example, an
// earlier field name (width 21) keeps at most 20 of them. Bytes after the name stay as the zero
// fill of `out`.
void PutShortString(std::vector<uint8_t>& out, size_t offset, size_t width, std::string_view utf8) {
  std::string ansi = Utf8ToAnsi(utf8);
  if (ansi.size() > width - 1) ansi.resize(width - 1);
  out[offset] = static_cast<uint8_t>(ansi.size());
  std::memcpy(out.data() + offset + 1, ansi.data(), ansi.size());
}

std::string GetShortString(std::span<const uint8_t> in, size_t offset, size_t width) {
  // Clamps a stored length byte to the slot, so a corrupt length such as 200 in a 21-byte slot
  // reads only 20 characters and stays inside the header.
  const size_t length = std::min<size_t>(in[offset], width - 1);
  return AnsiToUtf8(
      std::string_view(reinterpret_cast<const char*>(in.data() + offset + 1), length));
}

[[noreturn]] void ThrowReadError() {
  // Same message as TReadAt readers raise for a short file, so a short span and a short file fail
  // alike.
  throw std::runtime_error("TAbstractFile.ReadBuffer - Stream read error");
}

double ReadDouble(const TReadAt& read, int64_t offset) {
  std::array<uint8_t, 8> bytes{};
  read(offset, bytes);
  return ReadLE<double>(bytes.data());
}

// Fixed notation with two decimals, for example 4.6 gives "4.60", as the invalid-version message
// shows.
std::string TwoDecimals(double value) {
  std::array<char, 64> buf{};
  const auto end =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 2).ptr;
  return std::string(buf.data(), end);
}

// Bytes a field of a new table takes in a record.
int32_t StoredFieldSize(const TFieldDef& def) {
  switch (def.Type) {
    case kFtString:
      // The INT32_MAX check keeps Size + 1 from overflowing. A String of Size 20 takes 21 bytes.
      if (def.Size <= 0 || def.Size == INT32_MAX) {
        throw std::runtime_error("Error in TEasyDataManager.CreateTable - illegal string size !");
      }
      return def.Size + 1;
    case kFtWideString:
      if (def.Size <= 0 || def.Size > INT32_MAX - 2) {
        throw std::runtime_error(
            "Error in TEasyDataManager.CreateTable - illegal wide string size !");
      }
      return def.Size + 2;
    case kFtBytes:
      if (def.Size <= 0) {
        throw std::runtime_error("Error in TEasyDataManager.CreateTable - illegal ftBytes size !");
      }
      return def.Size;
    case kFtBlob:
    case kFtMemo:
    case kFtGraphic:
    case kFtFmtMemo:
      // BLOB-like types take no record bytes here.
      return 0;
    default:
      // FixedFieldSize returning 0 marks a type with no known fixed size, which is reported as
      // unsupported.
      if (const int32_t size = FixedFieldSize(def.Type)) return size;
      throw std::runtime_error("Error in TEasyDataManager.CreateTable - Unsupported DB type!");
  }
}

}  // namespace

TTableHeaderLayout LayoutForWriting(double version) {
  return version <= 4.499 ? TTableHeaderLayout::kEarlier : TTableHeaderLayout::kCurrent;
}

TTableHeaderLayout LayoutForReading(double version) {
  return version < 4.49 ? TTableHeaderLayout::kEarlier : TTableHeaderLayout::kCurrent;
}

size_t TableHeaderSize(TTableHeaderLayout layout) {
  return TableLayout(layout).size;
}
size_t FieldHeaderSize(TTableHeaderLayout layout) {
  return FieldLayout(layout).total;
}

// For example, the current layout with 3 fields gives 284 + 3 * 267 = 1085, and the earlier layout
// with 2 fields gives 56 + 2 * 32 = 120.
int64_t RecordsOffset(TTableHeaderLayout layout, int64_t field_count) {
  return static_cast<int64_t>(TableHeaderSize(layout)) +
         static_cast<int64_t>(FieldHeaderSize(layout)) * field_count;
}

std::vector<uint8_t> SerializeTableHeader(const TableHeaderType& header,
                                          TTableHeaderLayout layout) {
  const TableOffsets& o = TableLayout(layout);
  // Zero-filled, so every gap and unused name byte is written as 0.
  std::vector<uint8_t> out(o.size, 0);
  Put(out, 0, header.LastAutoInc);
  PutShortString(out, 4, o.name_width, header.AutoIncFieldName);
  Put(out, o.field_count, header.FieldCount);
  Put(out, o.record_count, header.RecordCount);
  Put(out, o.version, header.Version);
  out[o.flags] = header.TableFlags;
  out[o.blob_level] = header.BLOBCompressionLevel;
  out[o.encrypted] = header.Encrypted;
  // Only the current layout repeats the low byte of ChangeCounter at 279. For example, 0x1234
  // stores 0x34 there. The earlier layout leaves byte 51 zero.
  if (layout == TTableHeaderLayout::kCurrent) {
    out[o.filler] = static_cast<uint8_t>(header.ChangeCounter & 0xFF);
  }
  Put(out, o.change_counter, header.ChangeCounter);
  return out;
}

std::vector<uint8_t> SerializeFieldHeader(const FieldHeaderType& field, TTableHeaderLayout layout) {
  const FieldOffsets& o = FieldLayout(layout);
  std::vector<uint8_t> out(o.total, 0);
  PutShortString(out, 0, o.name_width, field.FieldName);
  out[o.type] = field.FieldType;
  Put(out, o.size, field.FieldSize);
  out[o.required] = field.Required;
  return out;
}

TableHeaderType ParseTableHeader(std::span<const uint8_t> bytes, TTableHeaderLayout layout) {
  const TableOffsets& o = TableLayout(layout);
  // A span shorter than the layout's header size fails as a read error before any unchecked Get
  // runs.
  if (bytes.size() < o.size) ThrowReadError();
  TableHeaderType h;
  h.LastAutoInc = Get<int32_t>(bytes, 0);
  h.AutoIncFieldName = GetShortString(bytes, 4, o.name_width);
  h.FieldCount = Get<int32_t>(bytes, o.field_count);
  h.RecordCount = Get<int32_t>(bytes, o.record_count);
  h.Version = Get<double>(bytes, o.version);
  h.TableFlags = bytes[o.flags];
  h.BLOBCompressionLevel = bytes[o.blob_level];
  h.Encrypted = bytes[o.encrypted];
  h.ChangeCounter = Get<int32_t>(bytes, o.change_counter);
  return h;
}

FieldHeaderType ParseFieldHeader(std::span<const uint8_t> bytes, TTableHeaderLayout layout) {
  const FieldOffsets& o = FieldLayout(layout);
  if (bytes.size() < o.total) ThrowReadError();
  FieldHeaderType f;
  f.FieldName = GetShortString(bytes, 0, o.name_width);
  f.FieldType = bytes[o.type];
  f.FieldSize = Get<int32_t>(bytes, o.size);
  f.Required = bytes[o.required];
  return f;
}

std::vector<uint8_t> TTableHeaders::Serialize() const {
  // The layout comes from Version, not from the `layout` member. FieldCount is replaced by the
  // real number of field headers, so the two always agree in the output.
  const TTableHeaderLayout write_layout = LayoutForWriting(header.Version);
  TableHeaderType h = header;
  h.FieldCount = static_cast<int32_t>(fields.size());
  std::vector<uint8_t> out = SerializeTableHeader(h, write_layout);
  for (const FieldHeaderType& f : fields) {
    const std::vector<uint8_t> bytes = SerializeFieldHeader(f, write_layout);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

int64_t TTableHeaders::RecordsOffset() const {
  return hv::RecordsOffset(layout, static_cast<int64_t>(fields.size()));
}

TDetectedVersion DetectTableVersion(const TReadAt& read, int64_t file_size) {
  // The earlier layout is tried first. Its version double at 40 needs the file to reach byte 48,
  // and the read is expected to throw for a shorter file.
  const double early = ReadDouble(read, 40);
  // Values up to 4.501 are accepted here, so something like 4.5005 is read in the earlier layout
  // and then rejected by the version check in ReadTableHeaders.
  if (early > 1.11 && early < 4.5 + 0.001) return {early, TTableHeaderLayout::kEarlier};
  // The current layout needs the whole double at 268.
  if (file_size > 272 && file_size >= 276) {
    const double current = ReadDouble(read, 268);
    if (current > 4.499 && current < 4.501) return {current, TTableHeaderLayout::kCurrent};
  }
  // Version 0 means undetected. ReadTableHeaders then parses the earlier layout and judges its own
  // Version.
  return {0, TTableHeaderLayout::kEarlier};
}

TTableHeaders ReadTableHeaders(const TReadAt& read, int64_t file_size,
                               std::string_view table_name) {
  TTableHeaders result;
  // Only the detected layout is used. The version is taken from the parsed header.
  result.layout = DetectTableVersion(read, file_size).Layout;
  std::vector<uint8_t> bytes(TableHeaderSize(result.layout));
  read(0, bytes);
  result.header = ParseTableHeader(bytes, result.layout);
  TableHeaderType& h = result.header;

  // A version that is not a number at all is as invalid as one below 1.
  if (!(h.Version >= 1)) {
    // Written as a negated comparison, so a NaN version also fails, since every comparison with
    // NaN is false.
    throw std::runtime_error("Error opening table - invalid version = " + FloatToStr(h.Version));
  }
  if (h.Version > 4.5) {
    throw std::runtime_error(
        "Error in TEasyDataManager.OpenTable - Invalid db engine version in file " +
        std::string(table_name) + ".dat" + " (version = " + TwoDecimals(h.Version) +
        ", internalCurrentVersion = " + "4.50" + ") !");
  }
  // Runs after the version checks, so only a valid header gets the default name.
  if (h.AutoIncFieldName.empty()) h.AutoIncFieldName = "id";

  const int64_t field_size = static_cast<int64_t>(FieldHeaderSize(result.layout));
  const int64_t start = static_cast<int64_t>(TableHeaderSize(result.layout));
  if (h.FieldCount < 0) {
    throw std::runtime_error("Error in TEasyDataManager.OpenTable - invalid field count = " +
                             std::to_string(h.FieldCount));
  }
  // Checked before reserving or reading, so a huge FieldCount fails without allocating. The
  // product fits in int64 because field_size is at most 267. For example, the current layout with
  // 2 fields needs 284 + 534 = 818 bytes.
  if (start + field_size * h.FieldCount > file_size) ThrowReadError();
  result.fields.reserve(static_cast<size_t>(h.FieldCount));
  std::vector<uint8_t> field_bytes(static_cast<size_t>(field_size));
  for (int32_t i = 0; i < h.FieldCount; ++i) {
    // One buffer is reused for every field header. Each read overwrites all of it.
    read(start + field_size * i, field_bytes);
    result.fields.push_back(ParseFieldHeader(field_bytes, result.layout));
  }
  return result;
}

TTableHeaders ReadTableHeaders(std::span<const uint8_t> file, std::string_view table_name) {
  const TReadAt read = [file](int64_t offset, std::span<uint8_t> out) {
    // The conditions are tested in this order so the unsigned subtraction runs only once the
    // offset is known to lie within the file.
    if (offset < 0 || static_cast<uint64_t>(offset) > file.size() ||
        file.size() - static_cast<size_t>(offset) < out.size()) {
      ThrowReadError();
    }
    std::memcpy(out.data(), file.data() + offset, out.size());
  };
  return ReadTableHeaders(read, static_cast<int64_t>(file.size()), table_name);
}

TTableHeaders MakeTableHeaders(std::span<const TFieldDef> fields,
                               const std::function<uint32_t()>& random) {
  // Every name is checked before any header is built, so a bad name fails without partial results.
  for (const TFieldDef& def : fields) CheckFieldName(def.Name);

  TTableHeaders result;
  result.layout = TTableHeaderLayout::kCurrent;
  TableHeaderType& h = result.header;
  bool have_record_id = false;
  for (const TFieldDef& def : fields) {
    // Only the first AutoInc field becomes the record ID. It gets no field header, and its name is
    // stored as AutoIncFieldName.
    if (def.Type == kFtAutoInc && !have_record_id) {
      have_record_id = true;
      h.TableFlags = kTableFlagsAutoInc;
      h.AutoIncFieldName = def.Name;
      continue;
    }
    FieldHeaderType f;
    f.FieldName = def.Name;
    f.FieldSize = StoredFieldSize(def);
    // Further AutoInc fields are stored as plain integers.
    f.FieldType = def.Type == kFtAutoInc ? kFtInteger : def.Type;
    f.Required = def.Required ? 1 : 0;
    result.fields.push_back(std::move(f));
  }
  if (!have_record_id) {
    h.TableFlags = kTableFlagsNoAutoInc;
    // The predicate reports a candidate name that matches a stored field name under SameName, so
    // the generated record-ID name differs from every field.
    h.AutoIncFieldName = MakeRecordIdName(random, [&](std::string_view name) {
      return std::any_of(result.fields.begin(), result.fields.end(),
                         [&](const FieldHeaderType& f) { return SameName(f.FieldName, name); });
    });
  }
  // Counts only stored field headers, not the record ID.
  h.FieldCount = static_cast<int32_t>(result.fields.size());
  return result;
}

int FindFieldNo(const TTableHeaders& headers, std::string_view name) {
  // The record-ID name is tested before the fields, so it always yields -1.
  if (SameName(headers.header.AutoIncFieldName, name)) return -1;
  for (size_t i = 0; i < headers.fields.size(); ++i) {
    if (SameName(headers.fields[i].FieldName, name)) return static_cast<int>(i);
  }
  return -2;
}

}  // namespace hv
