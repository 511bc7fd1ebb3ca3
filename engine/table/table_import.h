// Table import: create a table with the fields of another dataset and copy its rows in.
//
//   TEasyTable target;  target.SetDatabaseName("cheats");  target.SetTableName("copy");
//   TDataSource source(&some_query);
//   std::string log;
//   bool complete = ImportTable(target, &source, nullptr, log);
//
// The target must be closed and its table used by no other dataset; it ends open on the new
// table. The source dataset is read from its first record to its end (it is opened when
// closed and left so). Field types are mapped: String and fixed-length strings (23) to
// String of the same size; BCD to Float; the two OLE kinds and typed binary (19-21) to
// Blob; WideString keeps its size; every other type the engine stores stays as it is; any
// other type is skipped ("Field type not supported! FieldName = <name>. Field skipped.").
// Names longer than 253 characters are cut (and logged). A BLOB field whose value in the
// source's first record is a stored picture becomes a Graphic field. AutoInc values are kept
// as they are (the record IDs of the new table).
//
// The log holds one line per problem, each ended by "\r\n". The result is false when a field
// was cut or skipped, or the table could not be created ("Table cannot be created!") or
// opened ("Table cannot be opened!"), or a row failed ("Insert records error, record
// number = !<n>"; the copy goes on with the next row). Raised errors: the target open
// ("Error in TEasyDataset.InternalImportTable - table is opened."), its table busy
// ("TEasyDataSet.InternalImportTable - Table is busy, table <name>"), no source
// ("Error in TEasyDataset.ImportTable - dataSource 0 pointer."), no source dataset
// ("... - dataSet 0 pointer."), a source without field definitions ("... - dataSet.FieldDefs 0
// pointer."), every field skipped ("Cannot create table without fields").
//
// Progress: `progress`(percent) before each row (0, 100/n, 200/n, ...) and 100 at the end.
// The whole import holds the engine lock of the target's session.
#pragma once

#include <functional>
#include <string>

namespace hv {

class TDataSource;
class TEasyTable;
class TIndexDefs;

using TTableProgress = std::function<void(double percent)>;

// `index_defs`: definitions to create with the table (nullptr: none). Named definitions are
// taken over; one whose field list names a skipped field is logged ("Index contains skipped
// field! IndexName = <name>. Index skipped.") and left out.
bool ImportTable(TEasyTable& target, TDataSource* source, const TIndexDefs* index_defs,
                 std::string& log, const TTableProgress& progress = {});

}  // namespace hv
