// Query parameters as the SQL lexer receives them.
//
// A query's parameters are named values (":name" in the SQL text). The lexer substitutes a
// supplied parameter's value for the token; the data type decides the token kind (a quoted
// string for texts, dates, times and BLOBs, an integer or a float for numbers). BLOB values
// are not put into the text: the token becomes "$Blob$Marker$" + name and the command reads
// the bytes from the parameter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// The parameter data types of the dataset framework that the lexer tells apart.
enum class TSQLParamType {
  Unknown,
  String,
  SmallInt,
  Integer,
  Word,
  Boolean,
  Float,
  Currency,
  BCD,
  Date,
  Time,
  DateTime,
  AutoInc,
  LargeInt,
  Blob,
  Memo,
  Graphic,
  FmtMemo,
  WideString,
};

struct TSQLParam {
  std::string Name;  // without the colon; matched ignoring case
  TSQLParamType DataType = TSQLParamType::Unknown;
  bool IsNull = true;
  std::string Text;     // String, Memo and FmtMemo value (UTF-8); BLOB bytes
  int64_t Int = 0;      // SmallInt, Integer, Word, AutoInc, LargeInt
  double Float = 0;     // Float, Currency, BCD; Date, Time, DateTime as a date-time number
  bool Bool = false;    // Boolean
  std::u16string Wide;  // WideString

  static TSQLParam OfString(std::string name, std::string value);
  static TSQLParam OfInteger(std::string name, int64_t value,
                             TSQLParamType type = TSQLParamType::Integer);
  static TSQLParam OfFloat(std::string name, double value,
                           TSQLParamType type = TSQLParamType::Float);
  static TSQLParam OfDateTime(std::string name, double value, TSQLParamType type);
  static TSQLParam OfNull(std::string name, TSQLParamType type);
};

using TSQLParams = std::vector<TSQLParam>;

// The parameter of that name (ignoring case), or nullptr.
const TSQLParam* FindSQLParam(const TSQLParams& params, std::string_view name);

}  // namespace hv
