// Table restructure: give an existing table new field and index definitions, a new password
// and new BLOB settings, and carry its rows over.
//
//   TEasyTable t;  ... t.SetTableName("cheat");   // closed, no other dataset on "cheat"
//   TFieldDefs fields = ...;  TIndexDefs indexes = ...;   // usually the table's restructure
//                                                        // definitions, changed
//   RestructureTable(t, fields, indexes, clDefault, "", false, 512);
//
// The table is renamed to a backup ("<name>_backup", or "<name>_backup0", "_backup1", ...
// when that exists), opened through a second dataset with the table's current password, and
// a new table is created under the table's own name from `fields` and `indexes` (index
// definitions whose name begins with "@" are left out: automatic indexes are made again).
// The rows are copied in the backup's record-ID order; each backup field's value goes to
// the new field of the same name, else — when the new field at the same position has a name
// the backup does not have and the same type (a renamed column) — to that field, else it is
// dropped. NULL values and Bytes values are not carried. AutoInc values are kept. At the
// end the backup is deleted and the dataset is left closed, with Password and Encrypted as
// given.
//
// Failures: an open dataset ("Error in TEasyDataset.InternalRestructureTable - table is
// opened."), a busy table ("TEasyDataSet.InternalRestructureTable - Table is busy, table
// <name>"); a backup that does not open raises its open error after it is renamed back; a
// new table that cannot be created or opened raises "Error in TEasyDataset.RestructureTable
// - <error>"; a failing row "Error in TEasyDataset.RestructureTable - error while saving
// data. Restructure aborted. <error>". In every case the partial new table is dropped and
// the former table is back under its own name with its rows, and the dataset keeps its
// former definitions and password.
//
// Progress: `progress`(percent) before each row and 100 at the end. The whole operation holds
// the engine lock of the table's session.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/table/table_import.h"

namespace hv {

class TEasyTable;
class TFieldDefs;
class TIndexDefs;

void RestructureTable(TEasyTable& table, const TFieldDefs& fields, const TIndexDefs& indexes,
                      uint8_t compression_level, std::string_view password, bool encrypted,
                      int32_t blob_block_size, const TTableProgress& progress = {});

// The backup name a restructure of `table` would use now.
std::string RestructureBackupName(TEasyTable& table);

}  // namespace hv
