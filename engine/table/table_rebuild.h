// What table import and restructure share: the session and store of a table dataset, the
// "table is busy" test, and a second dataset on the same database.
#pragma once

#include <string_view>

#include "engine/table/data_manager.h"
#include "engine/table/easy_session.h"

namespace hv {

class TEasyDataset;
class TEasyTable;

// The session named by the dataset's SessionName (1072 when none).
TEasySession& TableSession(const TEasyDataset& dataset);
// The database store the dataset's table lives in: the store set on the dataset, else the
// database of its session (found by DatabaseName / DatabaseFileName, opened when needed).
TDatabaseStore& TableStore(TEasyDataset& dataset);
// Raises "TEasyDataSet.<operation> - Table is busy, table <name>" when any dataset has the
// table open.
void CheckTableNotBusy(TEasyDataset& dataset, std::string_view operation);
class TField;
// The number of a Float, Currency or BCD field. The value layer has no BCD arithmetic: a BCD
// value is read as the 8-byte double it holds.
double FloatOf(const TField& field);
// Points `copy` at the same database, session, storage mode and table as `table`.
void ConfigureLike(TEasyTable& copy, const TEasyTable& table);

}  // namespace hv
