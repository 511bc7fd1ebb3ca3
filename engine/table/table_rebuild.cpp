/*
 * Gives table import and restructure the pieces they share: finding a dataset's session and
 * database store, refusing an operation while the table's data manager counts open datasets,
 * reading BCD values as the doubles they hold, and pointing a second dataset at the same database
 * and table.
 */
#include "engine/table/table_rebuild.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/table/easy_database.h"
#include "engine/table/easy_table.h"

namespace hv {

TEasySession& TableSession(const TEasyDataset& dataset) {
  return TEasySession::Resolve(dataset.SessionName());
}

TDatabaseStore& TableStore(TEasyDataset& dataset) {
  // A store set directly on the dataset wins; only without one is the session asked to open the
  // database by its name and file.
  if (TDatabaseStore* store = dataset.DatabaseStore()) return *store;
  TEasySession& session = TableSession(dataset);
  return session.OpenDatabase(dataset.DatabaseName(), dataset.DatabaseFileName()).Store();
}

void CheckTableNotBusy(TEasyDataset& dataset, std::string_view operation) {
  TEasyDataManager* m = aaGetDataManager(dataset.TableNameValue(), &TableStore(dataset));
  const bool busy = m->DatasetCount() > 0;
  // The manager is released before anything is thrown, so a busy table does not leave the
  // reference taken above held.
  aaReleaseDataManager(m);
  if (busy) {
    throw std::runtime_error("TEasyDataSet." + std::string(operation) + " - Table is busy, table " +
                             dataset.TableNameValue());
  }
}

double FloatOf(const TField& field) {
  if (field.DataType() == kFtBCD) {
    const TETblValue value = field.Value();
    if (value.Type() == kFtBCD && value.Data().size() == sizeof(double)) {
      double number = 0;
      std::memcpy(&number, value.Data().data(), sizeof number);
      return number;
    }
  }
  return field.AsFloat();
}

void ConfigureLike(TEasyTable& copy, const TEasyTable& table) {
  copy.SetSessionName(table.SessionName());
  if (table.DatabaseStore() != nullptr) copy.SetDatabaseStore(table.DatabaseStore());
  copy.SetDatabaseName(table.DatabaseName());
  copy.SetDatabaseFileName(table.DatabaseFileName());
  copy.SetInMemory(table.InMemory());
  copy.SetTemporary(table.Temporary());
  copy.SetTableName(table.TableName());
}

}  // namespace hv
