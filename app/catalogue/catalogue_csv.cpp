/*
 * Converts catalogue tables to and from CSV text. ExportTableCsv picks the non-binary columns of a
 * TCatalogueTableAccess and writes their names as a header. It then writes each row's values
 * through ValueText and CsvField, ending every record with CR LF. ImportTableCsv splits the text
 * with ParseCsv, maps the header names to columns and turns each field into a typed value with
 * ParseValue; only after that does it append the rows and flush. Every parse failure goes through
 * LineError, which names a text line.
 */
#include "app/catalogue/catalogue_csv.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "app/catalogue/catalogue_database.h"
#include "engine/container/locale_text.h"
#include "engine/table/date_time.h"

namespace hv {
namespace {

[[noreturn]] void LineError(int32_t line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// Columns that are exported and imported: all but the binary BLOBs.
bool IsTextColumn(TFieldType type) {
  // Bytes and BCD are left out along with Blob and Graphic; Memo and FmtMemo stay and are handled
  // as text.
  return !(type == kFtBlob || type == kFtGraphic || type == kFtBytes || type == kFtBCD);
}

// Fixed widths, e.g. year 5, month 3, day 7 prints as "0005-03-07"; ParseDate checks exactly this
// shape on import.
std::string DateText(TDateTime value) {
  int y = 0, m = 0, d = 0;
  DecodeDate(value, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// Milliseconds are always written, e.g. 12:30:05 and 250 ms gives "12:30:05.250"; ParseTime
// accepts the text with or without the fraction.
std::string TimeText(TDateTime value) {
  int h = 0, n = 0, s = 0, z = 0;
  DecodeTime(value, h, n, s, z);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, n, s, z);
  return buf;
}

// String and memo values are converted from the value's Ansi text, and WideString from UTF-16, to
// UTF-8; any NULL, and a type without a case, becomes an empty field.
std::string ValueText(const TETblValue& v, TFieldType type) {
  if (v.IsNull()) return "";
  switch (type) {
    case kFtString:
    case kFtMemo:
    case kFtFmtMemo:
      return AnsiToUtf8(v.AnsiText());
    case kFtWideString:
      return Utf16ToUtf8(v.WideText());
    case kFtSmallInt:
      return std::to_string(v.AsSmallInt());
    case kFtWord:
      return std::to_string(v.AsWord());
    case kFtInteger:
    case kFtAutoInc:
      return std::to_string(v.AsInteger());
    case kFtLargeInt:
      return std::to_string(v.AsLargeInt());
    case kFtBoolean:
      return v.AsBoolean() ? "true" : "false";
    case kFtFloat:
    case kFtCurrency: {
      char buf[64];
      const double d = type == kFtFloat ? v.AsFloat() : v.AsCurrency();
      // std::to_chars without a format gives the shortest text that reads back to the same double,
      // e.g. 0.1 stays "0.1"; 64 bytes hold any double in that form.
      const auto r = std::to_chars(buf, buf + sizeof buf, d);
      return std::string(buf, r.ptr);
    }
    case kFtDate:
      return DateText(v.AsDateTime());
    case kFtTime:
      return TimeText(v.AsDateTime());
    case kFtDateTime:
      // Date, one blank, then the time: the split that ParseValue looks for on import.
      return DateText(v.AsDateTime()) + " " + TimeText(v.AsDateTime());
    default:
      return "";
  }
}

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

bool ParseDate(std::string_view text, TDateTime& out) {
  int y = 0, m = 0, d = 0;
  // Requires exactly yyyy-mm-dd, e.g. "2005-03-07" gives y=2005, m=3, d=7; TryEncodeDate then
  // decides whether the numbers form a valid date.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!ParseNumber(text.substr(0, 4), y) || !ParseNumber(text.substr(5, 2), m) ||
      !ParseNumber(text.substr(8, 2), d))
    return false;
  return TryEncodeDate(y, m, d, out);
}

bool ParseTime(std::string_view text, TDateTime& out) {
  int h = 0, n = 0, s = 0, z = 0;
  // The first eight characters must be hh:nn:ss. Anything after them must be a '.' and digits,
  // taken as the millisecond count as written, so "12:30:05.250" gives z=250.
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') return false;
  if (!ParseNumber(text.substr(0, 2), h) || !ParseNumber(text.substr(3, 2), n) ||
      !ParseNumber(text.substr(6, 2), s))
    return false;
  if (text.size() > 8) {
    if (text[8] != '.' || !ParseNumber(text.substr(9), z)) return false;
  }
  return TryEncodeTime(h, n, s, z, out);
}

// The value of a CSV field for a column; raises "line N: ..." when it does not parse.
TETblValue ParseValue(std::string_view text, const TCatalogueTableAccess::TColumn& c,
                      int32_t line) {
  TETblValue v;
  // An empty field is NULL of the column's type for every type, so an empty string cannot be
  // imported as non-NULL empty text.
  if (text.empty()) {
    v.SetNull(c.Type);
    return v;
  }
  // LineError throws, so bad never returns and the Set call after a failed check is not reached.
  auto bad = [&](std::string_view what) {
    LineError(line, "'" + std::string(text) + "' is not a valid " + std::string(what) +
                        " for field '" + c.Name + "'");
  };
  switch (c.Type) {
    case kFtString:
      v.SetString(text);
      break;
    case kFtMemo:
    case kFtFmtMemo:
      v.SetMemo(text, c.Type);
      break;
    case kFtWideString:
      v.SetWideStringUtf8(text);
      break;
    case kFtSmallInt: {
      int16_t n = 0;
      if (!ParseNumber(text, n)) bad("SmallInt");
      v.SetSmallInt(n);
      break;
    }
    case kFtWord: {
      uint16_t n = 0;
      if (!ParseNumber(text, n)) bad("Word");
      v.SetWord(n);
      break;
    }
    case kFtInteger:
    case kFtAutoInc: {
      int32_t n = 0;
      if (!ParseNumber(text, n)) bad("Integer");
      v.SetInteger(n);
      break;
    }
    case kFtLargeInt: {
      int64_t n = 0;
      if (!ParseNumber(text, n)) bad("LargeInt");
      v.SetLargeInt(n);
      break;
    }
    case kFtBoolean:
      // Only these four spellings are accepted, exactly as written; "TRUE" or "yes" raises an
      // error.
      if (text == "true" || text == "1")
        v.SetBoolean(true);
      else if (text == "false" || text == "0")
        v.SetBoolean(false);
      else
        bad("Boolean");
      break;
    case kFtFloat:
    case kFtCurrency: {
      double d = 0;
      // from_chars accepts "inf" and "nan" for doubles, so isfinite is what rejects them here.
      if (!ParseNumber(text, d) || !std::isfinite(d)) bad("number");
      if (c.Type == kFtFloat)
        v.SetFloat(d);
      else
        v.SetCurrency(d);
      break;
    }
    case kFtDate: {
      TDateTime d = 0;
      if (!ParseDate(text, d)) bad("date (yyyy-mm-dd)");
      v.SetDate(d);
      break;
    }
    case kFtTime: {
      TDateTime t = 0;
      if (!ParseTime(text, t)) bad("time (hh:nn:ss)");
      v.SetTime(t);
      break;
    }
    case kFtDateTime: {
      TDateTime d = 0, t = 0;
      const size_t blank = text.find(' ');
      if (blank == std::string_view::npos || !ParseDate(text.substr(0, blank), d) ||
          !ParseTime(text.substr(blank + 1), t))
        bad("date and time");
      // For a negative day number the time is subtracted, so the value moves away from zero: d=-2
      // and t=0.25 give -2.25, while d=3 and t=0.25 give 3.25.
      v.SetDateTime(d >= 0 ? d + t : d - t);
      break;
    }
    default:
      // A type with no case here yields NULL; ImportTableCsv skips the binary columns before
      // calling this.
      v.SetNull(c.Type);
  }
  return v;
}

}  // namespace

// Walks the text once, building one field at a time; line counts every LF, including those inside
// quoted fields, so each record's Line is where that record begins.
std::vector<TCsvRecord> ParseCsv(std::string_view text) {
  std::vector<TCsvRecord> records;
  int32_t line = 1;
  size_t i = 0;
  while (i < text.size()) {
    TCsvRecord record;
    record.Line = line;
    std::string field;
    for (;;) {
      if (i < text.size() && text[i] == '"') {
        const int32_t start_line = line;
        ++i;
        for (;;) {
          // Reaching the end inside quotes reports the line where the quote opened, not the last
          // line of the text.
          if (i >= text.size()) LineError(start_line, "quoted field not closed");
          const char c = text[i++];
          if (c == '"') {
            // Two quotes in a row inside a quoted field stand for one quote: "a""b" gives a"b.
            if (i < text.size() && text[i] == '"') {
              field += '"';
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          field += c;
        }
        // After the closing quote only a comma, LF, CR LF or a CR that ends the text may follow,
        // so "ab"c raises an error.
        if (i < text.size() && text[i] != ',' && text[i] != '\n' &&
            !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') &&
            !(text[i] == '\r' && i + 1 == text.size()))
          LineError(line, "unexpected character after a quoted field");
      } else {
        // An unquoted field ends at a comma, at an LF, or at a CR that is followed by LF or ends
        // the text; a lone CR elsewhere stays part of the field.
        while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
               !(text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n')))
          field += text[i++];
      }
      record.Fields.push_back(std::move(field));
      // Cleared explicitly because a moved-from string has no guaranteed contents.
      field.clear();
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      // End of the record: CR LF, LF, a CR at the very end, or the end of the text.
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') {
        ++i;
        ++line;
      }
      break;
    }
    // The outer loop stops at the end of the text, so "a,b\r\n" gives one record of two fields and
    // empty text gives no records.
    records.push_back(std::move(record));
  }
  return records;
}

std::string CsvField(std::string_view text) {
  // For example, a"b becomes "a""b" and a,b becomes "a,b"; plain text such as abc comes back
  // unchanged.
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

int32_t ExportTableCsv(TCatalogueTableAccess& table, std::ostream& out) {
  // The pointers refer into table.Columns(), which lives as long as the access does.
  std::vector<const TCatalogueTableAccess::TColumn*> columns;
  for (const auto& c : table.Columns())
    if (IsTextColumn(c.Type)) columns.push_back(&c);
  std::string line;
  for (size_t k = 0; k < columns.size(); ++k) {
    if (k > 0) line += ',';
    line += CsvField(columns[k]->Name);
  }
  // The header line is written even for a table with no rows, so an empty table still exports one
  // line.
  out << line << "\r\n";
  const int32_t count = table.RowCount();
  for (int32_t p = 0; p < count; ++p) {
    const TCatalogueRow row = table.ReadRow(p);
    line.clear();
    for (size_t k = 0; k < columns.size(); ++k) {
      if (k > 0) line += ',';
      const TETblValue* v = row.Find(columns[k]->Name);
      // ReadRow returns every column, so Find normally succeeds; a NULL value leaves nothing
      // between the commas.
      if (v != nullptr) line += CsvField(ValueText(*v, columns[k]->Type));
    }
    out << line << "\r\n";
  }
  return count;
}

int32_t ImportTableCsv(TCatalogueTableAccess& table, std::string_view text) {
  const std::vector<TCsvRecord> records = ParseCsv(text);
  // ParseCsv returns no records only for empty text, which therefore has no header.
  if (records.empty()) LineError(1, "no header record");
  // Header: every name a column of the table, none twice.
  const TCsvRecord& header = records.front();
  std::vector<const TCatalogueTableAccess::TColumn*> columns;
  // Names are matched ignoring case through FindColumn; a record-ID column name is accepted here
  // and skipped when rows are built.
  for (size_t k = 0; k < header.Fields.size(); ++k) {
    const TCatalogueTableAccess::TColumn* c = table.FindColumn(header.Fields[k]);
    if (c == nullptr) LineError(header.Line, "field '" + header.Fields[k] + "' not found");
    for (size_t j = 0; j < k; ++j)
      if (columns[j] == c) LineError(header.Line, "field '" + header.Fields[k] + "' named twice");
    columns.push_back(c);
  }
  std::vector<TCatalogueRow> rows;
  for (size_t r = 1; r < records.size(); ++r) {
    const TCsvRecord& rec = records[r];
    // A blank line parses as one empty field; with a one-column header that same record means one
    // NULL value, so it is kept.
    if (rec.Fields.size() == 1 && rec.Fields[0].empty() && header.Fields.size() != 1)
      continue;  // an empty line
    // Every other record must have as many fields as the header, e.g. 3 fields against 4 names
    // raises "line N: 3 fields, the header names 4".
    if (rec.Fields.size() != columns.size())
      LineError(rec.Line, std::to_string(rec.Fields.size()) + " fields, the header names " +
                              std::to_string(columns.size()));
    TCatalogueRow row;
    for (size_t k = 0; k < columns.size(); ++k) {
      const auto& c = *columns[k];
      // The record-ID column (Field -1) gets its value from the table when the row is appended.
      if (c.Field < 0 || !IsTextColumn(c.Type)) continue;
      TETblValue v = ParseValue(rec.Fields[k], c, rec.Line);
      // NULL values are left out of the row, so AppendRow leaves those fields unset.
      if (!v.IsNull()) row.Set(c.Name, std::move(v));
    }
    rows.push_back(std::move(row));
  }
  // Appending starts only here, after every record has parsed; Flush writes the batch, because the
  // access keeps auto-flush off.
  for (const TCatalogueRow& row : rows) table.AppendRow(row);
  table.Flush();
  return static_cast<int32_t>(rows.size());
}

}  // namespace hv
