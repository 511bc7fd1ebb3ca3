/*
 * Maps field type codes to names, SQL words, byte sizes and type classes, and answers the
 * promotion question through a fixed 14 x 14 matrix. FieldTypeFromSQL scans a word table with an
 * ASCII-only case fold. CommonType turns each operand code into a matrix position with MatrixIndex
 * and reads the cell, with the left operand choosing the row. Every function is a lookup over
 * constant tables, with no shared mutable state.
 */
#include "engine/table/field_types.h"

#include <array>

namespace hv {
namespace {

struct SqlWord {
  std::string_view word;
  TFieldType code;
};

// Searched in order and the first match wins; several words share one code, so the table cannot be
// read backwards to give one word per code.
constexpr std::array<SqlWord, 23> kSqlWords = {{
    {"STRING", kFtString},     {"CHAR", kFtString},
    {"VARCHAR", kFtString},    {"VARCHAR2", kFtString},
    {"SMALLINT", kFtSmallInt}, {"INTEGER", kFtInteger},
    {"WORD", kFtWord},         {"LOGICAL", kFtBoolean},
    {"BOOLEAN", kFtBoolean},   {"FLOAT", kFtFloat},
    {"CURRENCY", kFtCurrency}, {"BCD", kFtBCD},
    {"DATE", kFtDate},         {"TIME", kFtTime},
    {"DATETIME", kFtDateTime}, {"BYTES", kFtBytes},
    {"AUTOINC", kFtAutoInc},   {"BLOB", kFtBlob},
    {"MEMO", kFtMemo},         {"GRAPHIC", kFtGraphic},
    {"FMTMEMO", kFtFmtMemo},   {"WIDESTRING", kFtWideString},
    {"LARGEINT", kFtLargeInt},
}};

// Only ASCII a-z are folded to upper case; other bytes, including UTF-8 sequences, must match
// exactly, and unequal lengths fail at once.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Column order of the promotion matrix.
constexpr std::array<int, 14> kColumns = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 14, 16, 24, 25};

// Rows in the same order as the columns (14 AutoInc shares the Integer row, 18 FmtMemo
// the Memo row).
constexpr std::array<std::array<uint8_t, 14>, 14> kCommonType = {{
    /* 1 String   */ {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 24, 1},
    /* 2 SmallInt */ {1, 2, 3, 3, 2, 6, 7, 11, 11, 11, 3, 0, 24, 25},
    /* 3 Integer  */ {1, 3, 3, 3, 3, 6, 7, 11, 11, 11, 3, 0, 24, 25},
    /* 4 Word     */ {1, 2, 2, 4, 4, 6, 7, 11, 11, 11, 2, 0, 24, 25},
    /* 5 Boolean  */ {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 3, 0, 24, 25},
    /* 6 Float    */ {1, 6, 6, 6, 6, 6, 7, 11, 11, 11, 6, 0, 24, 6},
    /* 7 Currency */ {1, 7, 7, 7, 7, 7, 7, 0, 0, 0, 7, 0, 24, 7},
    /* 9 Date     */ {1, 11, 11, 11, 11, 11, 0, 9, 11, 11, 11, 0, 24, 11},
    /* 10 Time    */ {1, 11, 11, 11, 11, 11, 0, 11, 10, 11, 11, 0, 24, 11},
    /* 11 DateTime*/ {1, 11, 11, 11, 11, 11, 0, 11, 11, 11, 11, 0, 24, 11},
    /* 14 AutoInc */ {1, 3, 3, 3, 3, 6, 7, 11, 11, 11, 3, 0, 24, 25},
    /* 16 Memo    */ {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0},
    /* 24 WideStr */ {24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24},
    /* 25 LargeInt*/ {1, 25, 25, 25, 25, 6, 7, 11, 11, 11, 25, 0, 24, 25},
}};

// Position of a code in kColumns, or -1 for codes the matrix has no row for (0, BCD 8, Bytes 12,
// Blob 15, Graphic 17 and any unnamed code); FmtMemo is folded onto Memo first.
int MatrixIndex(int code) {
  if (code == kFtFmtMemo) code = kFtMemo;
  for (size_t i = 0; i < kColumns.size(); ++i) {
    if (kColumns[i] == code) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Codes 8, 12 and 15 to 18 have no case here and read "unknown" like any unnamed code.
std::string_view FieldTypeName(int code) {
  switch (code) {
    case kFtString:
      return "String";
    case kFtSmallInt:
      return "SmallInt";
    case kFtInteger:
      return "Integer";
    case kFtWord:
      return "Word";
    case kFtBoolean:
      return "Boolean";
    case kFtFloat:
      return "Float";
    case kFtCurrency:
      return "Currency";
    case kFtDate:
      return "Date";
    case kFtTime:
      return "Time";
    case kFtDateTime:
      return "DateTime";
    case kFtAutoInc:
      return "AutoInc";
    case kFtWideString:
      return "WideString";
    case kFtLargeInt:
      return "LargeInt";
    default:
      return "unknown";
  }
}

TFieldType FieldTypeFromSQL(std::string_view word) {
  for (const SqlWord& w : kSqlWords) {
    if (EqualsIgnoringAsciiCase(w.word, word)) return w.code;
  }
  return kFtUnknown;
}

// Excludes 0, 13 and 19 to 23.
bool IsSupportedFieldType(int code) {
  return (code >= 1 && code <= 12) || (code >= 14 && code <= 18) || code == 24 || code == 25;
}

bool IsNumericType(int code) {
  return code == 2 || code == 3 || code == 4 || code == 6 || code == 7 || code == 14 || code == 25;
}

bool IsIntegerType(int code) {
  return code == 2 || code == 3 || code == 4 || code == 14 || code == 25;
}

bool IsStringType(int code) {
  return code == kFtString || code == kFtWideString;
}

// Relies on the BLOB codes being contiguous, 15 to 18.
bool IsBLOBType(int code) {
  return code >= kFtBlob && code <= kFtFmtMemo;
}

bool IsTextBLOBType(int code) {
  return code == kFtMemo || code == kFtFmtMemo;
}

// Includes BCD (8) but not Bytes, AutoInc or any BLOB code.
bool IsIndexableType(int code) {
  return (code >= 1 && code <= 11) || code == kFtWideString || code == kFtLargeInt;
}

// Example: CommonType(kFtDate, kFtTime) reads row 7 (Date), column 8 (Time) and gives 11 DateTime,
// while two Dates give 9; Memo against Integer gives 0, and an operand MatrixIndex rejects gives
// kFtUnknown before the table is read.
TFieldType CommonType(int left, int right) {
  const int row = MatrixIndex(left);
  const int column = MatrixIndex(right);
  if (row < 0 || column < 0) return kFtUnknown;
  return kCommonType[row][column];
}

// Boolean takes 2 bytes like SmallInt and Word; every code not listed, including String, Bytes,
// WideString and the BLOBs, gives 0.
int32_t FixedFieldSize(int code) {
  switch (code) {
    case kFtSmallInt:
    case kFtWord:
    case kFtBoolean:
      return 2;
    case kFtInteger:
    case kFtAutoInc:
      return 4;
    case kFtFloat:
    case kFtCurrency:
    case kFtBCD:
    case kFtDate:
    case kFtTime:
    case kFtDateTime:
    case kFtLargeInt:
      return 8;
    default:
      return 0;
  }
}

}  // namespace hv
