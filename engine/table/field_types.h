// Field type codes of the table engine.
//
// A field's type is one byte. This header gives the codes, the names the engine prints
// for them, the SQL words that name them in table definitions, the type classes the
// rest of the engine tests, and the promotion matrix (CommonType) that decides to which
// type the two operands of a comparison or an operation are converted.
#pragma once

#include <cstdint>
#include <string_view>

namespace hv {

using TFieldType = uint8_t;

// The codes as they are stored in field headers.
inline constexpr TFieldType kFtUnknown = 0;
inline constexpr TFieldType kFtString = 1;
inline constexpr TFieldType kFtSmallInt = 2;
inline constexpr TFieldType kFtInteger = 3;
inline constexpr TFieldType kFtWord = 4;
inline constexpr TFieldType kFtBoolean = 5;
inline constexpr TFieldType kFtFloat = 6;
inline constexpr TFieldType kFtCurrency = 7;
inline constexpr TFieldType kFtBCD = 8;
inline constexpr TFieldType kFtDate = 9;
inline constexpr TFieldType kFtTime = 10;
inline constexpr TFieldType kFtDateTime = 11;
inline constexpr TFieldType kFtBytes = 12;
inline constexpr TFieldType kFtAutoInc = 14;
inline constexpr TFieldType kFtBlob = 15;
inline constexpr TFieldType kFtMemo = 16;
inline constexpr TFieldType kFtGraphic = 17;
inline constexpr TFieldType kFtFmtMemo = 18;
inline constexpr TFieldType kFtWideString = 24;
inline constexpr TFieldType kFtLargeInt = 25;

// "String", "SmallInt", ... for the named codes, "unknown" for every other code.
std::string_view FieldTypeName(int code);

// SQL type word (any letter case) -> code; BOOLEAN gives the LOGICAL code, CHAR, VARCHAR
// and VARCHAR2 the STRING code. 0 for a word the engine does not know.
TFieldType FieldTypeFromSQL(std::string_view word);

// True for the codes a table may store (the CreateTable test).
bool IsSupportedFieldType(int code);

// Stored size in bytes of a fixed-size type (2, 4 or 8); 0 for strings, bytes and BLOBs.
int32_t FixedFieldSize(int code);

// Type classes.
bool IsNumericType(int code);    // 2, 3, 4, 6, 7, 14, 25
bool IsIntegerType(int code);    // 2, 3, 4, 14, 25
bool IsStringType(int code);     // 1, 24
bool IsBLOBType(int code);       // 15, 16, 17, 18
bool IsTextBLOBType(int code);   // 16, 18
bool IsIndexableType(int code);  // 1..11, 24, 25 (the hidden record ID is indexable too)

// The type both operands are converted to (left operand selects the row of the matrix),
// or 0 when they cannot be combined. Not symmetric: CommonType(Word, Integer) is SmallInt
// while CommonType(Integer, Word) is Integer.
TFieldType CommonType(int left, int right);

}  // namespace hv
