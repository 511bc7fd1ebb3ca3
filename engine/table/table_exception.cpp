/*
 * Maps native error codes to message templates and builds the text of each ETblException. A static
 * catalogue lists every template with the code ranges that use it, and its position in the
 * catalogue is the message number. CodeIndex expands the ranges once into a table sorted by code,
 * which TblMessageNumber searches; an unlisted code falls back to entry 0. FormatTblMessage fills
 * the %s and %d directives from the arguments in order. BuildTblExceptionMessage adds the
 * component prefix and the five-digit code suffix.
 */
#include "engine/table/table_exception.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace hv {
namespace {

// Inclusive range of native codes: {18, 19} covers both 18 and 19.
struct CodeRange {
  int first;
  int last;
};

// One message template and every native code that shows it.
struct CatalogueEntry {
  std::string_view message;
  std::vector<CodeRange> codes;
};

// The catalogue in message-number order: entry 0 is "Unknown error" (code 0, and every
// code the catalogue does not know). Code 1094 has a number but no text; it is never raised.
const std::vector<CatalogueEntry>& Catalogue() {
  // Built once on first call, as a function-local static. The order of the entries fixes the
  // message numbers, so inserting or moving an entry renumbers every later message. Lookup expects
  // each code in one entry only: if a code were listed in two entries, std::sort leaves their
  // order unspecified and either template could be found. Code 1094 maps to the empty last entry,
  // so its message is only the native-code suffix.
  static const std::vector<CatalogueEntry> entries = {
      {"Unknown error", {{0, 0}}},
      {"Missing right parenthesis at line %d, column %d", {{1, 1}}},
      {"Unexpected symbol ')' found at line %d, column %d", {{2, 2}}},
      {"Unterminated string at line %d, column %d", {{3, 3}}},
      {"Cannot open table '%s'. DatabaseName = %s, DatabaseFileName = %s, InMemory = %d.",
       {{4, 4}, {50, 50}}},
      {"Cannot set filter '%s' on table '%s'. DatabaseName = %s, DatabaseFileName = %s, InMemory = "
       "%d.",
       {{5, 5}}},
      {"Different Length of arrays. Length1 = %d, Length2 = %d.", {{6, 6}, {23, 23}, {35, 35}}},
      {"Table is not opened, table name = '%s'.", {{7, 7}}},
      {"Record buffer is nil. Table name = '%s'.", {{8, 8}, {18, 19}}},
      {"Invalid field number. Table name = '%s', FieldNo = %d",
       {{9, 9}, {11, 11}, {41, 42}, {45, 45}}},
      {"Invalid field. Table name = '%s', FieldNo = %d", {{10, 10}}},
      {"Field header is nil. Table name = '%s', i = %d", {{12, 12}}},
      {"Field not found. Table name = '%s', Field name = '%s'", {{13, 13}, {48, 48}, {77, 77}}},
      {"Invalid table name. Table name = '%s', alias = '%s', invalid table name = '%s'",
       {{14, 14}}},
      {"Field link is invalid - AO = Dataset = nil. Table name = '%s', FieldNo = %d", {{15, 15}}},
      {"Cannot read hidden field. Table name = '%s', FieldNo = %d", {{16, 16}}},
      {"Cannot set index - result dataset does not exists.", {{17, 17}}},
      {"Invalid field. Table name = '%s', FieldName = '%s', i = %d, FieldExists = %d",
       {{20, 21}, {46, 46}}},
      {"Array is empty. ItemCount = %d", {{22, 22}, {36, 37}}},
      {"Field is hidden. FieldName = '%s', DisplayName = '%s', j = %d", {{24, 24}, {31, 31}}},
      {"Invalid type cast.", {{25, 25}, {51, 51}}},
      {"Invalid type cast. Field1 = '%s', Field2 = '%s'.", {{26, 26}, {38, 38}}},
      {"Both join fields are from the same table. Field1 = '%s', Field2 = '%s', No1 = %d, No2 = "
       "%d.",
       {{27, 27}}},
      {"Invalid type - compare is not supported.", {{28, 28}, {52, 52}}},
      {"Invalid type - compare is not supported. Field1 = '%s', Field2 = '%s'.",
       {{29, 29}, {39, 39}}},
      {"Equal records in joins, while not EOF loop.", {{30, 30}}},
      {"Distinct index not created. FTableName = '%s', FDistinctFields = '%s'.", {{32, 32}}},
      {"Invalid union type = %d.", {{40, 40}}},
      {"Invalid field name. Table name = '%s', field name = '%s', FieldCount = %d",
       {{43, 43}, {2110, 2110}, {2112, 2112}}},
      {"Invalid numeric symbol '%s' at line %d, column %d", {{44, 44}}},
      {"Filter expression should be Boolean. Filter type = %d", {{47, 47}, {54, 54}, {1071, 1071}}},
      {"Field is not included in GROUP BY list. Table name = '%s', Field name = '%s', FieldNo = "
       "%d, Found field name = '%s'",
       {{49, 49}}},
      {"Using Non-Aggregate expressions in queries with GROUP BY option is prohibited. Field name "
       "= '%s', FieldNo = %d",
       {{53, 53}}},
      {"Query component supplied to Expression is nil", {{55, 55}, {58, 59}}},
      {"Sub-query returns no rows", {{56, 56}}},
      {"Sub-query returns multiple rows", {{57, 57}}},
      {"Not a float data type", {{60, 60}}},
      {"Not a small integer data type", {{61, 61}}},
      {"Not a large integer data type", {{62, 62}}},
      {"Not a word data type", {{63, 63}}},
      {"No correlated columns have been passed to correlated sub-query", {{64, 64}}},
      {"No column was passed to IN sub-query", {{65, 65}}},
      {"Types mismatches in SQL function %s: %d, %d", {{68, 68}}},
      {"Argument expected in SQL function %s", {{70, 70}}},
      {"FROM or ',' expected, but '%s' found at line %d, column %d", {{75, 75}}},
      {"Error - no children in expression node", {{76, 76}}},
      {"Blank SQL command",
       {{1001, 1002},
        {1004, 1004},
        {2030, 2030},
        {2037, 2037},
        {2039, 2039},
        {2051, 2051},
        {2070, 2070},
        {2082, 2082}}},
      {"SQL token expected, but '%s' found at line %d, column %d",
       {{1003, 1003}, {1005, 1005}, {1059, 1059}}},
      {"Unexpected end of SQL command found at line %d",
       {{1008, 1008},
        {1039, 1039},
        {2001, 2001},
        {2012, 2013},
        {2018, 2018},
        {2022, 2022},
        {2025, 2025},
        {2028, 2029},
        {2036, 2036},
        {2042, 2042},
        {2058, 2058},
        {2060, 2060},
        {2063, 2063},
        {2065, 2065},
        {2073, 2073},
        {2075, 2076},
        {2079, 2079},
        {2087, 2087},
        {2161, 2161}}},
      {"Field name expected, but '%s' found at line %d, column %d",
       {{1009, 1009},
        {1011, 1011},
        {1021, 1022},
        {1035, 1036},
        {1049, 1049},
        {1064, 1066},
        {2005, 2005},
        {2057, 2057},
        {2119, 2119},
        {2156, 2156}}},
      {"Field pseudonym expected, but '%s' found at line %d, column %d",
       {{1010, 1010}, {1018, 1018}}},
      {"Table name expected, but '%s' found at line %d, column %d",
       {{1012, 1013},
        {1015, 1016},
        {1019, 1020},
        {1032, 1032},
        {2003, 2003},
        {2031, 2031},
        {2038, 2038},
        {2055, 2055},
        {2072, 2072},
        {2083, 2083},
        {2150, 2152},
        {2160, 2160}}},
      {"FROM expected, but '%s' found at line %d, column %d", {{1014, 1014}}},
      {"Field list expected, but '%s' found at line %d, column %d", {{1017, 1017}}},
      {"Unexpected token '%s' found at line %d, column %d",
       {{1006, 1007},
        {1023, 1023},
        {1025, 1031},
        {1034, 1034},
        {1042, 1043},
        {1046, 1046},
        {1050, 1050},
        {2015, 2015},
        {2032, 2032},
        {2034, 2034},
        {2043, 2043},
        {2049, 2050},
        {2061, 2062},
        {2067, 2069},
        {2081, 2081}}},
      {"Token '%s' expected, but '%s' found at line %d, column %d",
       {{81, 81},
        {85, 85},
        {1024, 1024},
        {1033, 1033},
        {1044, 1045},
        {1060, 1061},
        {1063, 1063},
        {2064, 2064},
        {2088, 2088},
        {2128, 2128},
        {2130, 2130},
        {2135, 2135},
        {2143, 2143},
        {2149, 2149}}},
      {"Boolean expression expected, but '%s' found at line %d, column %d",
       {{1037, 1038}, {1040, 1041}}},
      {"Sort specification expected, but '%s' found at line %d, column %d", {{1047, 1048}}},
      {"Column '%s' from ORDER BY clause not found", {{1051, 1051}}},
      {"Field '%s' not found", {{33, 33}, {1052, 1052}, {2048, 2048}, {2108, 2108}}},
      {"Operator with code=%d is not supported", {{1053, 1053}}},
      {"Ambiguous field reference to '%s'", {{34, 34}, {1054, 1055}, {1057, 1057}}},
      {"Circular datalinks are not allowed", {{1056, 1056}}},
      {"Node is not field", {{1062, 1062}}},
      {"Cannot add index. Field '%s' not found", {{1067, 1067}}},
      {"No cursor in query.", {{1068, 1068}}},
      {"Search condition '%s' is not applicable", {{1069, 1069}}},
      {"Cannot get expression value", {{1070, 1070}}},
      {"Invalid session name '%s'", {{1072, 1072}}},
      {"Cannot perform this operation on an active session", {{1073, 1073}}},
      {"Cannot modify SessionName while AutoSessionName is enabled", {{1074, 1074}}},
      {"Duplicate session name '%s'", {{1075, 1075}}},
      {"Session name missing", {{1076, 1076}}},
      {"EasyTable Engine is not initialized", {{1077, 1077}}},
      {"Cannot enable AutoSessionName property with more than one session on a form or data-module",
       {{1078, 1078}}},
      {"Cannot add a session to the form or data-module while session '%s' has AutoSessionName "
       "enabled",
       {{1079, 1079}}},
      {"Cannot perform this operation on an open database", {{1080, 1080}}},
      {"Database name missing", {{1081, 1081}}},
      {"Duplicate database name '%s'", {{1082, 1082}}},
      {"Cannot perform this operation on a closed database", {{1083, 1083}}},
      {"Database handle owned by a different session", {{1084, 1084}}},
      {"Dataset not in edit or insert mode", {{1085, 1085}}},
      {"Field '%s' is not indexed and cannot be modified", {{1086, 1086}}},
      {"Database manager handle is nil", {{1087, 1087}}},
      {"Error creating cursor handle. Try to use ExecSQL instead of Open method", {{1088, 1088}}},
      {"Internal engine error. Cannot create visible records list", {{1089, 1089}}},
      {"Expression expected, but '%s' found at line %d, column %d", {{1090, 1090}}},
      {"Integer expected, but '%s' found at line %d, column %d", {{1091, 1092}}},
      {"Duplicate table pseudonym '%s'", {{1093, 1093}}},
      {"Non-insert SQL command", {{2000, 2000}}},
      {"'TABLE' or 'INDEX' keyword expected, but '%s' found at line %d, column %d",
       {{2002, 2002}, {2035, 2035}}},
      {"'(' symbol expected, but '%s' found at line %d, column %d",
       {{69, 69},
        {71, 71},
        {74, 74},
        {78, 78},
        {2004, 2004},
        {2008, 2008},
        {2056, 2056},
        {2077, 2077},
        {2094, 2094},
        {2104, 2104},
        {2118, 2118},
        {2126, 2126},
        {2132, 2132},
        {2137, 2137},
        {2142, 2142},
        {2147, 2147},
        {2155, 2155}}},
      {"Field type expected, but '%s' found at line %d, column %d", {{2006, 2006}}},
      {"Unknown field type '%s' at line %d, column %d", {{2007, 2007}}},
      {"Decimal constant expected, but '%s' found at line %d, column %d",
       {{2009, 2009}, {2023, 2023}, {2026, 2026}}},
      {"')' symbol expected, but '%s' found at line %d, column %d",
       {{67, 67},
        {72, 72},
        {80, 80},
        {2010, 2010},
        {2095, 2095},
        {2103, 2103},
        {2106, 2106},
        {2111, 2111},
        {2116, 2116},
        {2131, 2131},
        {2133, 2133},
        {2139, 2139},
        {2145, 2145},
        {2154, 2154}}},
      {"'NULL' expected (for NOT NULL), but '%s' found at line %d, column %d", {{2011, 2011}}},
      {"Error creating table: '%s'", {{2014, 2014}}},
      {"Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, "
       "column %d",
       {{1058, 1058},
        {2016, 2016},
        {2059, 2059},
        {2066, 2066},
        {2080, 2080},
        {2084, 2084},
        {2153, 2153}}},
      {"')' or ',' symbol expected, but '%s' found at line %d, column %d",
       {{2017, 2017},
        {2021, 2021},
        {2024, 2024},
        {2027, 2027},
        {2044, 2044},
        {2074, 2074},
        {2120, 2120}}},
      {"Blob Compression Level value expected, but '%s' found at line %d, column %d",
       {{2019, 2019}}},
      {"Unknown compress level: '%s' found at line %d, column %d", {{2020, 2020}}},
      {"Error dropping table: '%s'", {{2033, 2033}}},
      {"ADD, DROP or MODIFY keyword expected, but '%s' found at line %d, column %d",
       {{2040, 2041}}},
      {"New data type or NULL or NOT NULL keyword expected, but '%s' found at line %d, column %d",
       {{2045, 2045}}},
      {"'PASSWORD' keyword expected (for NEW PASSWORD), but '%s' found at line %d, column %d",
       {{2046, 2046}}},
      {"Error dropping column(s): '%s'", {{2047, 2047}}},
      {"'INDEX' keyword expected, but '%s' found at line %d, column %d", {{2052, 2052}}},
      {"index name expected, but '%s' found at line %d, column %d", {{2053, 2053}}},
      {"'ON' keyword expected, but '%s' found at line %d, column %d", {{2054, 2054}}},
      {"INTO keyword expected, but '%s' found at line %d, column %d", {{2071, 2071}}},
      {"Insert from select is not supported yet", {{2078, 2078}}},
      {"'SET' keyword expected, but '%s' found at line %d, column %d", {{2085, 2085}}},
      {"Token '=' expected, but '%s' found at line %d, column %d", {{2086, 2086}}},
      {"Not numeric argument in numeric operator '%s'", {{2089, 2091}, {2109, 2109}}},
      {"Can't convert data type from '%s' to '%s'", {{2092, 2093}}},
      {"String argument expected for function '%s', but '%s' found at line %d, column %d",
       {{2096, 2096}}},
      {"Not string argument in function '%s'", {{2097, 2102}, {2114, 2114}, {2121, 2125}}},
      {"Argument expected for function '%s' at line %d, column %d",
       {{66, 66},
        {73, 73},
        {79, 79},
        {82, 84},
        {86, 86},
        {2105, 2105},
        {2127, 2127},
        {2129, 2129},
        {2134, 2134},
        {2136, 2136},
        {2138, 2138},
        {2141, 2141},
        {2148, 2148}}},
      {"Not Integer data type", {{2107, 2107}}},
      {"Not Boolean data type", {{2113, 2113}}},
      {"Cannot convert an expression to specified type: '%s'", {{2115, 2115}}},
      {"Cannot create table. Table '%s' already exists", {{2117, 2117}}},
      {"Not DateTime data type", {{2140, 2140}}},
      {"Const DateFormat string expected, but '%s' found at line %d, column %d", {{2144, 2144}}},
      {"AM/PM word expected, but '%s' found", {{2146, 2146}}},
      {"AutoInc uniqueness violation. Update or insert of duplicate AutoInc value (%d) failed ",
       {{2157, 2159}}},
      {"", {{1094, 1094}}},
  };
  // The vector lives until the program ends and its messages view string literals, so the
  // string_views handed out by TblMessageTemplate stay valid.
  return entries;
}

// One single code paired with the catalogue position of its template.
struct CodeIndexEntry {
  int code;
  int message_number;
};

const std::vector<CodeIndexEntry>& CodeIndex() {
  // Runs once, at first use, and expands every range into single codes, so a lookup is one binary
  // search instead of a scan over all ranges.
  static const std::vector<CodeIndexEntry> index = [] {
    std::vector<CodeIndexEntry> result;
    const auto& entries = Catalogue();
    for (size_t n = 0; n < entries.size(); ++n) {
      for (const CodeRange& r : entries[n].codes) {
        // Inclusive loop: {2012, 2013} adds 2012 and 2013, and {1094, 1094} adds 1094 although its
        // text is empty.
        for (int c = r.first; c <= r.last; ++c) result.push_back({c, static_cast<int>(n)});
      }
    }
    // Sorting by code is what lets TblMessageNumber use lower_bound; on an unsorted index the
    // search would return wrong entries.
    std::sort(result.begin(), result.end(),
              [](const CodeIndexEntry& a, const CodeIndexEntry& b) { return a.code < b.code; });
    return result;
  }();
  return index;
}

// Text of one argument: an int64_t in decimal, anything else read as its std::string. The
// directive (%s or %d) at its place plays no part.
std::string ArgText(const TTblArg& arg) {
  if (const auto* n = std::get_if<int64_t>(&arg.value())) return std::to_string(*n);
  return std::get<std::string>(arg.value());
}

}  // namespace

// Catalogue position of the code's template, found by binary search in the expanded index. Codes
// not listed give 0, "Unknown error": for example 1500 or -1 give 0, while 19 gives the position
// of "Record buffer is nil...".
int TblMessageNumber(int native_error) {
  const auto& index = CodeIndex();
  auto it = std::lower_bound(index.begin(), index.end(), native_error,
                             [](const CodeIndexEntry& e, int code) { return e.code < code; });
  // An exact match is required, because lower_bound stops at the next larger code when the code
  // itself is absent.
  if (it == index.end() || it->code != native_error) return 0;
  return it->message_number;
}

// Always yields a template, since every code maps to a valid position, 0 included.
std::string_view TblMessageTemplate(int native_error) {
  return Catalogue()[TblMessageNumber(native_error)].message;
}

// Counts the expanded entries, that is every code of every range, one per entry that lists it.
int TblCatalogueCodeCount() {
  return static_cast<int>(CodeIndex().size());
}

// Copies `pattern`, replacing each %s or %d with the next argument, and turns %% into one %. A %
// at the very end, a % before any other character, or a directive with no argument left is copied
// as written. Extra arguments are ignored. For example ("Length1 = %d, Length2 = %d", {5}) gives
// "Length1 = 5, Length2 = %d".
std::string FormatTblMessage(std::string_view pattern, const std::vector<TTblArg>& args) {
  std::string out;
  out.reserve(pattern.size() + 32);
  size_t next_arg = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // A % as the last character has no directive after it, so it is copied. This test also keeps
    // `pattern[i + 1]` inside the text.
    if (c != '%' || i + 1 >= pattern.size()) {
      out.push_back(c);
      continue;
    }
    const char directive = pattern[i + 1];
    if (directive == '%') {
      out.push_back('%');
      ++i;
    } else if ((directive == 's' || directive == 'd') && next_arg < args.size()) {
      out += ArgText(args[next_arg++]);
      ++i;
    } else {
      // Only the % is copied here; the next pass of the loop copies the following character
      // normally, so "%x" stays "%x" and an unfilled "%s" stays "%s".
      out.push_back(c);
    }
  }
  return out;
}

// Lets callers pass a brace list; it is copied into a vector and formatted by the overload above.
std::string FormatTblMessage(std::string_view pattern, std::initializer_list<TTblArg> args) {
  return FormatTblMessage(pattern, std::vector<TTblArg>(args));
}

// For example code 1085 with no arguments and component "Table" gives "Table: Dataset not in edit
// or insert mode - Native error: 01085"; an unknown code gives "Unknown error - Native error: "
// followed by its code.
std::string BuildTblExceptionMessage(int native_error, const std::vector<TTblArg>& args,
                                     std::string_view component) {
  const std::string_view pattern = TblMessageTemplate(native_error);
  // With no arguments the template is used unformatted, so its %s, %d and %% directives stay
  // literally in the message.
  std::string message = args.empty() ? std::string(pattern) : FormatTblMessage(pattern, args);
  // An empty component adds no prefix and no ": ".
  if (!component.empty()) message = std::string(component) + ": " + message;
  // Five characters, right-aligned with leading zeros: 1085 -> "01085", -1 -> "-0001".
  std::array<char, 24> code{};
  // %05d pads to at least five characters: 2157 becomes "02157", and a code of six digits keeps
  // all of them. The 24-byte buffer holds any int with its sign.
  std::snprintf(code.data(), code.size(), "%05d", native_error);
  return message + " - Native error: " + code.data();
}

// Delegates with no arguments and no component, so the template appears with its directives
// unfilled.
ETblException::ETblException(int native_error) : ETblException(native_error, {}, {}) {}

ETblException::ETblException(int native_error, std::initializer_list<TTblArg> args,
                             std::string_view component)
    : ETblException(native_error, std::vector<TTblArg>(args), component) {}

// The message is built inside the base initializer, before the members are set; message_number_
// repeats the lookup BuildTblExceptionMessage made through TblMessageTemplate, so both agree.
ETblException::ETblException(int native_error, std::vector<TTblArg> args,
                             std::string_view component)
    : std::runtime_error(BuildTblExceptionMessage(native_error, args, component)),
      native_error_(native_error),
      message_number_(TblMessageNumber(native_error)) {}

}  // namespace hv
