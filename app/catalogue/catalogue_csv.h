// Tables to and from CSV text (RFC 4180: "," between fields, fields with commas, quotes or
// line breaks in double quotes, quotes doubled, records ended by CR LF or LF).
//
// The first record names the columns. Export writes every column the datasets show
// (stored fields, then the record ID of a table with an AutoInc field) except binary
// BLOBs (Blob, Graphic), which are skipped; Memo fields are written as text. Values: text
// as it is (UTF-8), numbers in decimal with "." (floats in the shortest form that reads
// back exactly), Boolean "true"/"false", Date "yyyy-mm-dd", Time "hh:nn:ss.zzz", DateTime
// both with a blank between; NULL is an empty field.
//
// Import reads the same format. Columns may come in any order and may be missing; a
// binary BLOB column is skipped; the record-ID column is skipped too, as the table gives
// every new row the next key. Every record is checked before the first row is written;
// errors raise std::runtime_error "line N: ..." naming the text line where the record
// starts.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

class TCatalogueTableAccess;

struct TCsvRecord {
  int32_t Line = 0;  // text line (1-based) where the record starts
  std::vector<std::string> Fields;
};

// Splits CSV text into records. Raises "line N: ..." for a quoted field that is not
// closed or a character other than a separator after a closing quote. An empty last
// line ends the text.
std::vector<TCsvRecord> ParseCsv(std::string_view text);
// One field as CSV (quoted when it holds a comma, a quote, CR, LF or a blank at an end).
std::string CsvField(std::string_view text);

// Writes the table's rows in stored order; returns the number of rows.
int32_t ExportTableCsv(TCatalogueTableAccess& table, std::ostream& out);
// Appends the rows of `text`; returns the number of rows added.
int32_t ImportTableCsv(TCatalogueTableAccess& table, std::string_view text);

}  // namespace hv
