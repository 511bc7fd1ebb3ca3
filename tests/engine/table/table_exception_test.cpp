/*
 * Checks the engine's error catalogue and the exception built from it. TblMessageTemplate gives
 * the printf-style template of a native code. TblMessageNumber gives a message number that codes
 * with the same template share, and that is 0 for code 0 and for each unknown code tried below.
 * FormatTblMessage fills a template's %s and %d from a list that mixes strings and integers.
 * ETblException joins these pieces: an optional "component: " prefix, the filled template, then "
 * - Native error: " with the code in five characters. It is caught as std::runtime_error, and
 * NativeError and MessageNumber return the code and its number.
 */
#include "engine/table/table_exception.h"

#include <gtest/gtest.h>

#include <string>

namespace hv {
namespace {

// One catalogue entry: a native code and the exact template TblMessageTemplate must return for it,
// with its placeholders left unfilled.
struct CatalogueCase {
  // The native code as ETblException and the lookups take it; it may be any int, since the gaps
  // between codes count as unknown.
  int code;
  // The template text, compared whole, so trailing spaces and periods in it matter.
  const char* message;
};

// Every code of the catalogue with its template.
const CatalogueCase kCatalogue[] = {
    {0, "Unknown error"},
    {1, "Missing right parenthesis at line %d, column %d"},
    {2, "Unexpected symbol ')' found at line %d, column %d"},
    {3, "Unterminated string at line %d, column %d"},
    {4, "Cannot open table '%s'. DatabaseName = %s, DatabaseFileName = %s, InMemory = %d."},
    {50, "Cannot open table '%s'. DatabaseName = %s, DatabaseFileName = %s, InMemory = %d."},
    {5,
     "Cannot set filter '%s' on table '%s'. DatabaseName = %s, DatabaseFileName = %s, InMemory = "
     "%d."},
    {6, "Different Length of arrays. Length1 = %d, Length2 = %d."},
    {23, "Different Length of arrays. Length1 = %d, Length2 = %d."},
    {35, "Different Length of arrays. Length1 = %d, Length2 = %d."},
    {7, "Table is not opened, table name = '%s'."},
    {8, "Record buffer is nil. Table name = '%s'."},
    {18, "Record buffer is nil. Table name = '%s'."},
    {19, "Record buffer is nil. Table name = '%s'."},
    {9, "Invalid field number. Table name = '%s', FieldNo = %d"},
    {11, "Invalid field number. Table name = '%s', FieldNo = %d"},
    {41, "Invalid field number. Table name = '%s', FieldNo = %d"},
    {42, "Invalid field number. Table name = '%s', FieldNo = %d"},
    {45, "Invalid field number. Table name = '%s', FieldNo = %d"},
    {10, "Invalid field. Table name = '%s', FieldNo = %d"},
    {12, "Field header is nil. Table name = '%s', i = %d"},
    {13, "Field not found. Table name = '%s', Field name = '%s'"},
    {48, "Field not found. Table name = '%s', Field name = '%s'"},
    {77, "Field not found. Table name = '%s', Field name = '%s'"},
    {14, "Invalid table name. Table name = '%s', alias = '%s', invalid table name = '%s'"},
    {15, "Field link is invalid - AO = Dataset = nil. Table name = '%s', FieldNo = %d"},
    {16, "Cannot read hidden field. Table name = '%s', FieldNo = %d"},
    {17, "Cannot set index - result dataset does not exists."},
    {20, "Invalid field. Table name = '%s', FieldName = '%s', i = %d, FieldExists = %d"},
    {21, "Invalid field. Table name = '%s', FieldName = '%s', i = %d, FieldExists = %d"},
    {46, "Invalid field. Table name = '%s', FieldName = '%s', i = %d, FieldExists = %d"},
    {22, "Array is empty. ItemCount = %d"},
    {36, "Array is empty. ItemCount = %d"},
    {37, "Array is empty. ItemCount = %d"},
    {24, "Field is hidden. FieldName = '%s', DisplayName = '%s', j = %d"},
    {31, "Field is hidden. FieldName = '%s', DisplayName = '%s', j = %d"},
    {25, "Invalid type cast."},
    {51, "Invalid type cast."},
    {26, "Invalid type cast. Field1 = '%s', Field2 = '%s'."},
    {38, "Invalid type cast. Field1 = '%s', Field2 = '%s'."},
    {27,
     "Both join fields are from the same table. Field1 = '%s', Field2 = '%s', No1 = %d, No2 = %d."},
    {28, "Invalid type - compare is not supported."},
    {52, "Invalid type - compare is not supported."},
    {29, "Invalid type - compare is not supported. Field1 = '%s', Field2 = '%s'."},
    {39, "Invalid type - compare is not supported. Field1 = '%s', Field2 = '%s'."},
    {30, "Equal records in joins, while not EOF loop."},
    {32, "Distinct index not created. FTableName = '%s', FDistinctFields = '%s'."},
    {40, "Invalid union type = %d."},
    {43, "Invalid field name. Table name = '%s', field name = '%s', FieldCount = %d"},
    {2110, "Invalid field name. Table name = '%s', field name = '%s', FieldCount = %d"},
    {2112, "Invalid field name. Table name = '%s', field name = '%s', FieldCount = %d"},
    {44, "Invalid numeric symbol '%s' at line %d, column %d"},
    {47, "Filter expression should be Boolean. Filter type = %d"},
    {54, "Filter expression should be Boolean. Filter type = %d"},
    {1071, "Filter expression should be Boolean. Filter type = %d"},
    {49,
     "Field is not included in GROUP BY list. Table name = '%s', Field name = '%s', FieldNo = %d, "
     "Found field name = '%s'"},
    {53,
     "Using Non-Aggregate expressions in queries with GROUP BY option is prohibited. Field name = "
     "'%s', FieldNo = %d"},
    {55, "Query component supplied to Expression is nil"},
    {58, "Query component supplied to Expression is nil"},
    {59, "Query component supplied to Expression is nil"},
    {56, "Sub-query returns no rows"},
    {57, "Sub-query returns multiple rows"},
    {60, "Not a float data type"},
    {61, "Not a small integer data type"},
    {62, "Not a large integer data type"},
    {63, "Not a word data type"},
    {64, "No correlated columns have been passed to correlated sub-query"},
    {65, "No column was passed to IN sub-query"},
    {68, "Types mismatches in SQL function %s: %d, %d"},
    {70, "Argument expected in SQL function %s"},
    {75, "FROM or ',' expected, but '%s' found at line %d, column %d"},
    {76, "Error - no children in expression node"},
    {1001, "Blank SQL command"},
    {1002, "Blank SQL command"},
    {1004, "Blank SQL command"},
    {2030, "Blank SQL command"},
    {2037, "Blank SQL command"},
    {2039, "Blank SQL command"},
    {2051, "Blank SQL command"},
    {2070, "Blank SQL command"},
    {2082, "Blank SQL command"},
    {1003, "SQL token expected, but '%s' found at line %d, column %d"},
    {1005, "SQL token expected, but '%s' found at line %d, column %d"},
    {1059, "SQL token expected, but '%s' found at line %d, column %d"},
    {1008, "Unexpected end of SQL command found at line %d"},
    {1039, "Unexpected end of SQL command found at line %d"},
    {2001, "Unexpected end of SQL command found at line %d"},
    {2012, "Unexpected end of SQL command found at line %d"},
    {2013, "Unexpected end of SQL command found at line %d"},
    {2018, "Unexpected end of SQL command found at line %d"},
    {2022, "Unexpected end of SQL command found at line %d"},
    {2025, "Unexpected end of SQL command found at line %d"},
    {2028, "Unexpected end of SQL command found at line %d"},
    {2029, "Unexpected end of SQL command found at line %d"},
    {2036, "Unexpected end of SQL command found at line %d"},
    {2042, "Unexpected end of SQL command found at line %d"},
    {2058, "Unexpected end of SQL command found at line %d"},
    {2060, "Unexpected end of SQL command found at line %d"},
    {2063, "Unexpected end of SQL command found at line %d"},
    {2065, "Unexpected end of SQL command found at line %d"},
    {2073, "Unexpected end of SQL command found at line %d"},
    {2075, "Unexpected end of SQL command found at line %d"},
    {2076, "Unexpected end of SQL command found at line %d"},
    {2079, "Unexpected end of SQL command found at line %d"},
    {2087, "Unexpected end of SQL command found at line %d"},
    {2161, "Unexpected end of SQL command found at line %d"},
    {1009, "Field name expected, but '%s' found at line %d, column %d"},
    {1011, "Field name expected, but '%s' found at line %d, column %d"},
    {1021, "Field name expected, but '%s' found at line %d, column %d"},
    {1022, "Field name expected, but '%s' found at line %d, column %d"},
    {1035, "Field name expected, but '%s' found at line %d, column %d"},
    {1036, "Field name expected, but '%s' found at line %d, column %d"},
    {1049, "Field name expected, but '%s' found at line %d, column %d"},
    {1064, "Field name expected, but '%s' found at line %d, column %d"},
    {1065, "Field name expected, but '%s' found at line %d, column %d"},
    {1066, "Field name expected, but '%s' found at line %d, column %d"},
    {2005, "Field name expected, but '%s' found at line %d, column %d"},
    {2057, "Field name expected, but '%s' found at line %d, column %d"},
    {2119, "Field name expected, but '%s' found at line %d, column %d"},
    {2156, "Field name expected, but '%s' found at line %d, column %d"},
    {1010, "Field pseudonym expected, but '%s' found at line %d, column %d"},
    {1018, "Field pseudonym expected, but '%s' found at line %d, column %d"},
    {1012, "Table name expected, but '%s' found at line %d, column %d"},
    {1013, "Table name expected, but '%s' found at line %d, column %d"},
    {1015, "Table name expected, but '%s' found at line %d, column %d"},
    {1016, "Table name expected, but '%s' found at line %d, column %d"},
    {1019, "Table name expected, but '%s' found at line %d, column %d"},
    {1020, "Table name expected, but '%s' found at line %d, column %d"},
    {1032, "Table name expected, but '%s' found at line %d, column %d"},
    {2003, "Table name expected, but '%s' found at line %d, column %d"},
    {2031, "Table name expected, but '%s' found at line %d, column %d"},
    {2038, "Table name expected, but '%s' found at line %d, column %d"},
    {2055, "Table name expected, but '%s' found at line %d, column %d"},
    {2072, "Table name expected, but '%s' found at line %d, column %d"},
    {2083, "Table name expected, but '%s' found at line %d, column %d"},
    {2150, "Table name expected, but '%s' found at line %d, column %d"},
    {2151, "Table name expected, but '%s' found at line %d, column %d"},
    {2152, "Table name expected, but '%s' found at line %d, column %d"},
    {2160, "Table name expected, but '%s' found at line %d, column %d"},
    {1014, "FROM expected, but '%s' found at line %d, column %d"},
    {1017, "Field list expected, but '%s' found at line %d, column %d"},
    {1006, "Unexpected token '%s' found at line %d, column %d"},
    {1007, "Unexpected token '%s' found at line %d, column %d"},
    {1023, "Unexpected token '%s' found at line %d, column %d"},
    {1025, "Unexpected token '%s' found at line %d, column %d"},
    {1026, "Unexpected token '%s' found at line %d, column %d"},
    {1027, "Unexpected token '%s' found at line %d, column %d"},
    {1028, "Unexpected token '%s' found at line %d, column %d"},
    {1029, "Unexpected token '%s' found at line %d, column %d"},
    {1030, "Unexpected token '%s' found at line %d, column %d"},
    {1031, "Unexpected token '%s' found at line %d, column %d"},
    {1034, "Unexpected token '%s' found at line %d, column %d"},
    {1042, "Unexpected token '%s' found at line %d, column %d"},
    {1043, "Unexpected token '%s' found at line %d, column %d"},
    {1046, "Unexpected token '%s' found at line %d, column %d"},
    {1050, "Unexpected token '%s' found at line %d, column %d"},
    {2015, "Unexpected token '%s' found at line %d, column %d"},
    {2032, "Unexpected token '%s' found at line %d, column %d"},
    {2034, "Unexpected token '%s' found at line %d, column %d"},
    {2043, "Unexpected token '%s' found at line %d, column %d"},
    {2049, "Unexpected token '%s' found at line %d, column %d"},
    {2050, "Unexpected token '%s' found at line %d, column %d"},
    {2061, "Unexpected token '%s' found at line %d, column %d"},
    {2062, "Unexpected token '%s' found at line %d, column %d"},
    {2067, "Unexpected token '%s' found at line %d, column %d"},
    {2068, "Unexpected token '%s' found at line %d, column %d"},
    {2069, "Unexpected token '%s' found at line %d, column %d"},
    {2081, "Unexpected token '%s' found at line %d, column %d"},
    {81, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {85, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {1024, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {1033, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {1044, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {1045, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {1060, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {1061, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {1063, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {2064, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {2088, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {2128, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {2130, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {2135, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {2143, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {2149, "Token '%s' expected, but '%s' found at line %d, column %d"},
    {1037, "Boolean expression expected, but '%s' found at line %d, column %d"},
    {1038, "Boolean expression expected, but '%s' found at line %d, column %d"},
    {1040, "Boolean expression expected, but '%s' found at line %d, column %d"},
    {1041, "Boolean expression expected, but '%s' found at line %d, column %d"},
    {1047, "Sort specification expected, but '%s' found at line %d, column %d"},
    {1048, "Sort specification expected, but '%s' found at line %d, column %d"},
    {1051, "Column '%s' from ORDER BY clause not found"},
    {33, "Field '%s' not found"},
    {1052, "Field '%s' not found"},
    {2048, "Field '%s' not found"},
    {2108, "Field '%s' not found"},
    {1053, "Operator with code=%d is not supported"},
    {34, "Ambiguous field reference to '%s'"},
    {1054, "Ambiguous field reference to '%s'"},
    {1055, "Ambiguous field reference to '%s'"},
    {1057, "Ambiguous field reference to '%s'"},
    {1056, "Circular datalinks are not allowed"},
    {1062, "Node is not field"},
    {1067, "Cannot add index. Field '%s' not found"},
    {1068, "No cursor in query."},
    {1069, "Search condition '%s' is not applicable"},
    {1070, "Cannot get expression value"},
    {1072, "Invalid session name '%s'"},
    {1073, "Cannot perform this operation on an active session"},
    {1074, "Cannot modify SessionName while AutoSessionName is enabled"},
    {1075, "Duplicate session name '%s'"},
    {1076, "Session name missing"},
    {1077, "EasyTable Engine is not initialized"},
    {1078,
     "Cannot enable AutoSessionName property with more than one session on a form or data-module"},
    {1079,
     "Cannot add a session to the form or data-module while session '%s' has AutoSessionName "
     "enabled"},
    {1080, "Cannot perform this operation on an open database"},
    {1081, "Database name missing"},
    {1082, "Duplicate database name '%s'"},
    {1083, "Cannot perform this operation on a closed database"},
    {1084, "Database handle owned by a different session"},
    {1085, "Dataset not in edit or insert mode"},
    {1086, "Field '%s' is not indexed and cannot be modified"},
    {1087, "Database manager handle is nil"},
    {1088, "Error creating cursor handle. Try to use ExecSQL instead of Open method"},
    {1089, "Internal engine error. Cannot create visible records list"},
    {1090, "Expression expected, but '%s' found at line %d, column %d"},
    {1091, "Integer expected, but '%s' found at line %d, column %d"},
    {1092, "Integer expected, but '%s' found at line %d, column %d"},
    {1093, "Duplicate table pseudonym '%s'"},
    {2000, "Non-insert SQL command"},
    {2002, "'TABLE' or 'INDEX' keyword expected, but '%s' found at line %d, column %d"},
    {2035, "'TABLE' or 'INDEX' keyword expected, but '%s' found at line %d, column %d"},
    {69, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {71, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {74, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {78, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2004, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2008, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2056, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2077, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2094, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2104, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2118, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2126, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2132, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2137, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2142, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2147, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2155, "'(' symbol expected, but '%s' found at line %d, column %d"},
    {2006, "Field type expected, but '%s' found at line %d, column %d"},
    {2007, "Unknown field type '%s' at line %d, column %d"},
    {2009, "Decimal constant expected, but '%s' found at line %d, column %d"},
    {2023, "Decimal constant expected, but '%s' found at line %d, column %d"},
    {2026, "Decimal constant expected, but '%s' found at line %d, column %d"},
    {67, "')' symbol expected, but '%s' found at line %d, column %d"},
    {72, "')' symbol expected, but '%s' found at line %d, column %d"},
    {80, "')' symbol expected, but '%s' found at line %d, column %d"},
    {2010, "')' symbol expected, but '%s' found at line %d, column %d"},
    {2095, "')' symbol expected, but '%s' found at line %d, column %d"},
    {2103, "')' symbol expected, but '%s' found at line %d, column %d"},
    {2106, "')' symbol expected, but '%s' found at line %d, column %d"},
    {2111, "')' symbol expected, but '%s' found at line %d, column %d"},
    {2116, "')' symbol expected, but '%s' found at line %d, column %d"},
    {2131, "')' symbol expected, but '%s' found at line %d, column %d"},
    {2133, "')' symbol expected, but '%s' found at line %d, column %d"},
    {2139, "')' symbol expected, but '%s' found at line %d, column %d"},
    {2145, "')' symbol expected, but '%s' found at line %d, column %d"},
    {2154, "')' symbol expected, but '%s' found at line %d, column %d"},
    {2011, "'NULL' expected (for NOT NULL), but '%s' found at line %d, column %d"},
    {2014, "Error creating table: '%s'"},
    {1058,
     "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column "
     "%d"},
    {2016,
     "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column "
     "%d"},
    {2059,
     "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column "
     "%d"},
    {2066,
     "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column "
     "%d"},
    {2080,
     "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column "
     "%d"},
    {2084,
     "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column "
     "%d"},
    {2153,
     "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column "
     "%d"},
    {2017, "')' or ',' symbol expected, but '%s' found at line %d, column %d"},
    {2021, "')' or ',' symbol expected, but '%s' found at line %d, column %d"},
    {2024, "')' or ',' symbol expected, but '%s' found at line %d, column %d"},
    {2027, "')' or ',' symbol expected, but '%s' found at line %d, column %d"},
    {2044, "')' or ',' symbol expected, but '%s' found at line %d, column %d"},
    {2074, "')' or ',' symbol expected, but '%s' found at line %d, column %d"},
    {2120, "')' or ',' symbol expected, but '%s' found at line %d, column %d"},
    {2019, "Blob Compression Level value expected, but '%s' found at line %d, column %d"},
    {2020, "Unknown compress level: '%s' found at line %d, column %d"},
    {2033, "Error dropping table: '%s'"},
    {2040, "ADD, DROP or MODIFY keyword expected, but '%s' found at line %d, column %d"},
    {2041, "ADD, DROP or MODIFY keyword expected, but '%s' found at line %d, column %d"},
    {2045,
     "New data type or NULL or NOT NULL keyword expected, but '%s' found at line %d, column %d"},
    {2046, "'PASSWORD' keyword expected (for NEW PASSWORD), but '%s' found at line %d, column %d"},
    {2047, "Error dropping column(s): '%s'"},
    {2052, "'INDEX' keyword expected, but '%s' found at line %d, column %d"},
    {2053, "index name expected, but '%s' found at line %d, column %d"},
    {2054, "'ON' keyword expected, but '%s' found at line %d, column %d"},
    {2071, "INTO keyword expected, but '%s' found at line %d, column %d"},
    {2078, "Insert from select is not supported yet"},
    {2085, "'SET' keyword expected, but '%s' found at line %d, column %d"},
    {2086, "Token '=' expected, but '%s' found at line %d, column %d"},
    {2089, "Not numeric argument in numeric operator '%s'"},
    {2090, "Not numeric argument in numeric operator '%s'"},
    {2091, "Not numeric argument in numeric operator '%s'"},
    {2109, "Not numeric argument in numeric operator '%s'"},
    {2092, "Can't convert data type from '%s' to '%s'"},
    {2093, "Can't convert data type from '%s' to '%s'"},
    {2096, "String argument expected for function '%s', but '%s' found at line %d, column %d"},
    {2097, "Not string argument in function '%s'"},
    {2098, "Not string argument in function '%s'"},
    {2099, "Not string argument in function '%s'"},
    {2100, "Not string argument in function '%s'"},
    {2101, "Not string argument in function '%s'"},
    {2102, "Not string argument in function '%s'"},
    {2114, "Not string argument in function '%s'"},
    {2121, "Not string argument in function '%s'"},
    {2122, "Not string argument in function '%s'"},
    {2123, "Not string argument in function '%s'"},
    {2124, "Not string argument in function '%s'"},
    {2125, "Not string argument in function '%s'"},
    {66, "Argument expected for function '%s' at line %d, column %d"},
    {73, "Argument expected for function '%s' at line %d, column %d"},
    {79, "Argument expected for function '%s' at line %d, column %d"},
    {82, "Argument expected for function '%s' at line %d, column %d"},
    {83, "Argument expected for function '%s' at line %d, column %d"},
    {84, "Argument expected for function '%s' at line %d, column %d"},
    {86, "Argument expected for function '%s' at line %d, column %d"},
    {2105, "Argument expected for function '%s' at line %d, column %d"},
    {2127, "Argument expected for function '%s' at line %d, column %d"},
    {2129, "Argument expected for function '%s' at line %d, column %d"},
    {2134, "Argument expected for function '%s' at line %d, column %d"},
    {2136, "Argument expected for function '%s' at line %d, column %d"},
    {2138, "Argument expected for function '%s' at line %d, column %d"},
    {2141, "Argument expected for function '%s' at line %d, column %d"},
    {2148, "Argument expected for function '%s' at line %d, column %d"},
    {2107, "Not Integer data type"},
    {2113, "Not Boolean data type"},
    {2115, "Cannot convert an expression to specified type: '%s'"},
    {2117, "Cannot create table. Table '%s' already exists"},
    {2140, "Not DateTime data type"},
    {2144, "Const DateFormat string expected, but '%s' found at line %d, column %d"},
    {2146, "AM/PM word expected, but '%s' found"},
    {2157,
     "AutoInc uniqueness violation. Update or insert of duplicate AutoInc value (%d) failed "},
    {2158,
     "AutoInc uniqueness violation. Update or insert of duplicate AutoInc value (%d) failed "},
    {2159,
     "AutoInc uniqueness violation. Update or insert of duplicate AutoInc value (%d) failed "},
};

// Walks the whole table. Each code must give back its exact template. Its message number must be
// nonzero unless the code is 0, so no listed code falls through to the unknown-code entry.
TEST(TblCatalogue, EveryCodeHasItsTemplate) {
  // All entries share one loop, so each check below names its code in the failure text.
  for (const auto& c : kCatalogue) {
    // A code whose template came back as "Unknown error" but whose number was nonzero would still
    // fail the next check, so both lookups are pinned for every entry.
    EXPECT_EQ(TblMessageTemplate(c.code), c.message) << c.code;
    // Message number 0 is "Unknown error", the entry of code 0 and of unknown codes.
    EXPECT_EQ(TblMessageNumber(c.code) == 0, c.code == 0) << c.code;
  }
}

// Checks both directions over every pair of entries. The same text must give the same number, as
// 6, 23 and 35 share "Different Length of arrays...". A different text must give a different
// number, as with 25 "Invalid type cast." against 26, whose text goes on with the field names.
// Each entry is also paired with itself, which only takes the equal branch.
TEST(TblCatalogue, CodesSharingATemplateShareTheMessageNumber) {
  // Every entry is paired with every entry, so each unordered pair is checked twice, once in each
  // order.
  for (const auto& a : kCatalogue) {
    for (const auto& b : kCatalogue) {
      // The texts are compared by content. Comparing the two char pointers would depend on whether
      // equal literals share storage.
      if (std::string(a.message) == b.message) {
        // For example, 4 and 50 both give "Cannot open table ..." and must report one number.
        EXPECT_EQ(TblMessageNumber(a.code), TblMessageNumber(b.code)) << a.code << " " << b.code;
      } else {
        // Near-identical texts must still differ here, for example 13 "Field not found. Table name
        // = ..." against 33 "Field '%s' not found".
        EXPECT_NE(TblMessageNumber(a.code), TblMessageNumber(b.code)) << a.code << " " << b.code;
      }
    }
  }
}

// The codes tried as unknown sit in gaps or beyond the catalogue. 87 follows 86, 1095 follows 1094
// and 2162 follows 2161, while -1 and 99999 lie outside every range the table uses.
TEST(TblCatalogue, SizeAndUnknownCodes) {
  // 342 codes with a text plus 1094, which has none.
  EXPECT_EQ(TblCatalogueCodeCount(), 343);
  // Code 0 is in the catalogue, yet it shares number 0 with the unknown codes, since both stand
  // for "Unknown error".
  EXPECT_EQ(TblMessageNumber(0), 0);
  for (int code : {-1, 87, 999, 1095, 1999, 2162, 99999}) {
    // Each unknown code falls back to number 0, the number of code 0.
    EXPECT_EQ(TblMessageNumber(code), 0) << code;
    // It also falls back to the code-0 text, not to an empty string.
    EXPECT_EQ(TblMessageTemplate(code), "Unknown error") << code;
  }
  // 1094 is known but has no text. Its number is nonzero while its template is empty, and that
  // keeps it apart from unknown codes, which fall back to "Unknown error".
  EXPECT_NE(TblMessageNumber(1094), 0);
  EXPECT_EQ(TblMessageTemplate(1094), "");
}

// The component name goes in front, followed by ": ". The native code 1085 is printed as "01085",
// and MessageNumber agrees with the catalogue lookup for the same code.
TEST(TblException, ComponentPrefixAndNativeCode) {
  // The empty braces pass no arguments; the template of 1085 has no placeholders anyway.
  const ETblException e(1085, {}, "lager");
  // The text is "lager" plus ": ", then the template, then the native-code suffix.
  EXPECT_STREQ(e.what(), "lager: Dataset not in edit or insert mode - Native error: 01085");
  // NativeError returns the code as it was passed in, not the padded text.
  EXPECT_EQ(e.NativeError(), 1085);
  // MessageNumber is the shared number of the template, not the code. Codes with the same text
  // would report the same value here.
  EXPECT_EQ(e.MessageNumber(), TblMessageNumber(1085));
}

// The code is printed in five characters with zeros in front. 25 becomes 00025, 2107 becomes
// 02107, and 99999 fills all five. For -1 the sign takes the first place, giving -0001. Unknown
// codes take the "Unknown error" text but keep their own number in the suffix.
TEST(TblException, NativeCodeIsFiveCharacters) {
  // Each pair is a code and the full what() text that code alone, with no arguments and no
  // component, must produce.
  const std::pair<int, const char*> cases[] = {
      {25, "Invalid type cast. - Native error: 00025"},
      {0, "Unknown error - Native error: 00000"},
      {-1, "Unknown error - Native error: -0001"},
      {2107, "Not Integer data type - Native error: 02107"},
      {99999, "Unknown error - Native error: 99999"},
  };
  // The exception is built from the code only, so no prefix appears and the template is used as it
  // stands.
  for (const auto& [code, message] : cases) {
    // EXPECT_STREQ compares the C strings by content; the failure names the code.
    EXPECT_STREQ(ETblException(code).what(), message) << code;
  }
}

// Arguments fill the placeholders in order and may mix kinds in one braced list.
TEST(TblException, ArgumentsFillTheTemplate) {
  // For 1012, "FROM" fills %s, and 3 and 14 fill the two %d for line and column.
  EXPECT_STREQ(ETblException(1012, {"FROM", 3, 14}).what(),
               "Table name expected, but 'FROM' found at line 3, column 14 - Native error: 01012");
  // The 2157 template ends in a space, so its text and the " - Native error" suffix meet with two
  // spaces ("failed  -"). The integer 42 lands inside the brackets.
  EXPECT_STREQ(ETblException(2157, {42}).what(),
               "AutoInc uniqueness violation. Update or insert of duplicate AutoInc value (42) "
               "failed  - Native error: 02157");
  // With a component and an argument together, the prefix comes first, then the filled text, then
  // the suffix.
  EXPECT_STREQ(ETblException(1086, {"Titel"}, "cheat").what(),
               "cheat: Field 'Titel' is not indexed and cannot be modified - Native error: 01086");
  // An empty component name adds no prefix.
  EXPECT_STREQ(ETblException(1085, {}, "").what(),
               "Dataset not in edit or insert mode - Native error: 01085");
}

// Worked through FormatTblMessage, which only formats and adds neither prefix nor suffix.
TEST(TblException, FormattingEdgeCases) {
  // "%s" takes "x" and "%d" takes -7 with its sign. The text between the directives is kept as
  // written.
  EXPECT_EQ(FormatTblMessage("a %s b %d c", {"x", -7}), "a x b -7 c");
  // "%%" writes a single percent sign, so {50} gives "50%" and the doubled sign consumes no
  // argument.
  EXPECT_EQ(FormatTblMessage("%d%%", {50}), "50%");
  // Missing arguments leave the directive; surplus arguments are ignored.
  EXPECT_EQ(FormatTblMessage("%s and %s", {"one"}), "one and %s");
  // With one directive and two arguments, "b" finds nothing to fill and leaves no trace in "only
  // a".
  EXPECT_EQ(FormatTblMessage("only %s", {"a", "b"}), "only a");
  // Arguments of the other kind are written as they stand.
  EXPECT_EQ(FormatTblMessage("%d/%s", {"text", 5}), "text/5");
  // A lone % at the end, with no letter after it, is copied as it is, and the argument 1 is left
  // unused.
  EXPECT_EQ(FormatTblMessage("trailing %", {1}), "trailing %");
  // A template with %-directives but no arguments stays as it is.
  EXPECT_STREQ(ETblException(1051).what(),
               "Column '%s' from ORDER BY clause not found - Native error: 01051");
}

// ETblException derives from std::runtime_error, so a handler for that base receives it with the
// full text: the catalogue template plus the native-code suffix.
TEST(TblException, IsARuntimeError) {
  try {
    // Thrown with the code alone, so the text is the bare template of 28.
    throw ETblException(28);
  } catch (const std::runtime_error& e) {
    // The template of 28 ends in a period, which stays in place before " - Native error".
    EXPECT_STREQ(e.what(), "Invalid type - compare is not supported. - Native error: 00028");
  }
}

}  // namespace
}  // namespace hv
