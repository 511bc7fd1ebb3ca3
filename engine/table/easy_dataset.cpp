/*
 * Implements TEasyDataset, a dataset over one table. It reaches a TDatabaseStore either given
 * directly or through the database its session opens by name, connects to the table's
 * TEasyDataManager, and maps dataset fields to stored field numbers in storage_field_. Navigation
 * works on visible_, the physical record numbers shown, in the current index's order after the
 * master link, range, filter, record condition, DISTINCT fields and skip/limit; list_stale_ and
 * the table's ChangeCounter decide when RebuildList runs, and position_of_ is its inverse. Posts
 * and deletes patch visible_ in place when nothing narrows it, otherwise mark it stale, and record
 * bytes come from a read-ahead block or the manager's record cache.
 */
#include "engine/table/easy_dataset.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "engine/container/locale_text.h"
#include "engine/container/plain_file_system.h"
#include "engine/table/easy_database.h"
#include "engine/table/index_key.h"
#include "engine/table/table_exception.h"

namespace hv {

namespace {

bool IsTextType(TFieldType type) {
  return IsStringType(type) || IsTextBLOBType(type);
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Declared size of a stored field as a dataset reports it.
int32_t DeclaredSize(const FieldHeaderType& f) {
  // A string reports one byte less than stored and a wide string two less (a stored 21 gives 20);
  // bytes report as stored and every other type reports 0.
  switch (f.FieldType) {
    case kFtString:
      return f.FieldSize - 1;
    case kFtWideString:
      return f.FieldSize - 2;
    case kFtBytes:
      return f.FieldSize;
    default:
      return 0;
  }
}

}  // namespace

TEasyDataset::TEasyDataset(std::string name) : TDataSet(std::move(name)) {}

TEasyDataset::~TEasyDataset() {
  try {
    // A dataset destroyed while open disconnects from its table and releases its database here.
    Close();
  } catch (...) {
    // A destructor must not raise; see InternalClose.
  }
}

// ---- settings ----

void TEasyDataset::SetDatabaseStore(TDatabaseStore* store) {
  // Each setter of where the table lives returns on an unchanged value and otherwise closes the
  // dataset first, so an open dataset is always connected to the table its settings name.
  if (store == store_) return;
  Close();
  store_ = store;
}

void TEasyDataset::SetDatabaseName(std::string name) {
  if (name == database_name_) return;
  Close();
  database_name_ = std::move(name);
}

void TEasyDataset::SetDatabaseFileName(std::string name) {
  if (name == database_file_name_) return;
  Close();
  database_file_name_ = std::move(name);
}

void TEasyDataset::SetSessionName(std::string name) {
  if (name == session_name_) return;
  Close();
  session_name_ = std::move(name);
}

void TEasyDataset::SetTableNameValue(std::string name) {
  if (name == table_name_) return;
  Close();
  table_name_ = std::move(name);
}

void TEasyDataset::SetInMemory(bool in_memory) {
  // Inactive, only the flag changes. Active, the dataset must be in browse mode, a table held in
  // memory is saved before closing, and it reopens in the other mode.
  if (in_memory == in_memory_) return;
  if (!Active()) {
    in_memory_ = in_memory;
    return;
  }
  CheckBrowseMode();
  if (in_memory_ && manager_ != nullptr) manager_->SaveTable();
  Close();
  in_memory_ = in_memory;
  Open();
}

void TEasyDataset::SetTemporary(bool temporary) {
  if (temporary == temporary_) return;
  Close();
  temporary_ = temporary;
}

void TEasyDataset::SetReadOnly(bool read_only) {
  // While ConnectDataset runs, the flag is set directly instead of through the base setter.
  if (opening_) {
    SetReadOnlyFlag(read_only);
    return;
  }
  TDataSet::SetReadOnly(read_only);
}

int32_t TEasyDataset::BLOBBlockSize() const {
  return blob_block_size_;
}

void TEasyDataset::SetBLOBBlockSize(int32_t size) {
  // BLOBBlockSize, BLOBCompression and Encrypted take a new value only while inactive; on an
  // active dataset the call does nothing.
  if (!Active()) blob_block_size_ = size;
}

uint8_t TEasyDataset::BLOBCompression() const {
  // While open, the table header's level is reported, not the value set.
  if (manager_ != nullptr) return manager_->Header().BLOBCompressionLevel;
  return blob_compression_;
}

void TEasyDataset::SetBLOBCompression(uint8_t level) {
  if (!Active()) blob_compression_ = level;
}

bool TEasyDataset::Encrypted() const {
  if (manager_ != nullptr) return manager_->Encrypted();
  return encrypted_;
}

void TEasyDataset::SetEncrypted(bool encrypted) {
  if (!Active()) encrypted_ = encrypted;
}

void TEasyDataset::BuildIndexesProgress(int32_t percent, bool start, bool finish) {
  if (OnBuildIndexesProgress) OnBuildIndexesProgress(*this, percent, start, finish);
}

void TEasyDataset::SetSkipLimit(int32_t skip, int32_t limit) {
  // A negative skip counts as 0 and a negative limit means no limit; each change forces a rebuild
  // of the visible list.
  skip_ = std::max(skip, 0);
  limit_ = limit;
  list_stale_ = true;
}

void TEasyDataset::SetRecordCondition(TRecordCondition condition) {
  record_condition_ = std::move(condition);
  list_stale_ = true;
}

void TEasyDataset::SetDistinctFields(std::string fields) {
  distinct_fields_ = std::move(fields);
  list_stale_ = true;
}

int32_t TEasyDataset::DistinctIndex() {
  // fail has return type int32_t only so each `return fail()` compiles; it always throws 32 with
  // the table and field names.
  const auto fail = [&]() -> int32_t { throw ETblException(32, {table_name_, distinct_fields_}); };
  std::vector<int32_t> stored;
  // Every DISTINCT field must exist, be of an indexable type and map to storage; the stored
  // numbers keep the listed order.
  for (const std::string& name : SplitFieldNames(distinct_fields_)) {
    const int index = FieldDefs().IndexOf(name);
    if (index < 0 || !IsIndexableType(FieldDefs()[index].Type)) return fail();
    const int32_t f = StoredFieldNo(index);
    if (f == -2) return fail();
    stored.push_back(f);
  }
  if (stored.empty()) return fail();
  TIndexList& list = manager_->Indexes();
  const TTableHeaders& headers = manager_->Headers();
  // An index fits when its leading key fields are the DISTINCT fields in the same order with no
  // case-ignoring string key among them, since that would merge values differing only in case.
  // Example: "Name;City" fits an index on Name;City;Zip but not one on City;Name.
  auto fits = [&](int32_t i) {
    const IndexHeaderType& h = list.Header(i);
    if (h.KeyFieldCount < static_cast<int32_t>(stored.size())) return false;
    for (size_t k = 0; k < stored.size(); ++k) {
      if (h.KeyFields[k] != stored[k]) return false;
      const bool text =
          stored[k] >= 0 && IsStringType(headers.fields[static_cast<size_t>(stored[k])].FieldType);
      if (text && h.IgnoresCase(static_cast<int32_t>(k))) return false;
    }
    return true;
  };
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (fits(i)) return i;
  }
  try {
    // With no fitting index a temporary one is created, and the index definitions are reloaded
    // before searching again.
    list.CreateTemporaryIndex(distinct_fields_, "", "");
  } catch (const std::exception&) {
    return fail();
  }
  ReloadIndexDefs();
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (fits(i)) return i;
  }
  return fail();
}

// Gives each physical record a group number by walking the DISTINCT index in order: a key equal to
// the previous one over the DISTINCT fields stays in its group, any other starts the next.
// Example: keys A, A, B give groups 0, 0, 1 and group_count 2.
std::vector<int32_t> TEasyDataset::DistinctGroups(int32_t& group_count) {
  group_count = 0;
  // With the record ID among the fields every record is a combination of its own.
  for (const std::string& name : SplitFieldNames(distinct_fields_)) {
    const int index = FieldDefs().IndexOf(name);
    // An empty result makes RebuildList skip grouping.
    if (index >= 0 && StoredFieldNo(index) == -1) return {};
  }
  const int32_t index_no = DistinctIndex();
  TIndexList& list = manager_->Indexes();
  list.BuildIndex(index_no);
  const IndexHeaderType& h = list.Header(index_no);
  const TaaIntArray& arr = list.Array(index_no);
  const auto fields = static_cast<int32_t>(SplitFieldNames(distinct_fields_).size());
  // Indexed by physical record number, so RebuildList looks up a record's group directly.
  std::vector<int32_t> group_of(static_cast<size_t>(manager_->RecordCount()), 0);
  TIndexKey previous, current;
  int32_t group = -1;
  for (size_t i = 0; i < arr.size(); ++i) {
    manager_->ReadIndexKey(arr[i], h.KeyFields, current);
    if (i == 0 || CompareIndexKeys(h, previous, current, fields) != 0) ++group;
    group_of[static_cast<size_t>(arr[i])] = group;
    // Swapping keeps both key buffers allocated across the walk.
    std::swap(previous, current);
  }
  group_count = group + 1;
  return group_of;
}

void TEasyDataset::RaiseClosed(std::string_view operation) const {
  throw std::runtime_error("Error in TEasyDataSet." + std::string(operation) +
                           " - no table was opened.");
}

// ---- the store ----

TEasySession& TEasyDataset::EngineSession() const {
  // A dataset given a store directly uses the default session; otherwise SessionName decides.
  if (store_ != nullptr) return TEasySession::Default();
  return TEasySession::Resolve(session_name_);
}

// For short work on a closed dataset: the database is opened without registering this dataset, so
// it does not count in RefCount.
TDatabaseStore& TEasyDataset::ResolveStore() {
  if (manager_ != nullptr) return manager_->Database();
  if (store_ != nullptr) return *store_;
  TEasySession& session = TEasySession::Resolve(session_name_);
  TEasySessionLock lock(session);
  return session.OpenDatabase(database_name_, database_file_name_).Store();
}

// Registers this dataset with the database, raising its RefCount, and remembers the database so
// ReleaseStore undoes exactly that.
TDatabaseStore& TEasyDataset::AcquireStore() {
  if (store_ != nullptr) return *store_;
  TEasySession& session = TEasySession::Resolve(session_name_);
  TEasySessionLock lock(session);
  database_ = &session.AcquireDatabase(database_name_, database_file_name_, *this);
  return database_->Store();
}

void TEasyDataset::ReleaseStore() {
  if (database_ == nullptr) return;
  // database_ is cleared before releasing, so a second call does nothing even if ReleaseDataset
  // raises or frees the database.
  TEasyDatabase* database = database_;
  database_ = nullptr;
  TEasySessionLock lock(TEasySession::Resolve(session_name_));
  database->ReleaseDataset(*this);
}

uint8_t TEasyDataset::StoreMode() const {
  // Temporary takes precedence over InMemory.
  if (temporary_) return kFileStoreTemporary;
  if (in_memory_) return kFileStoreMemory;
  return kFileStoreDatabase;
}

std::string TEasyDataset::OpenErrorText(int result) const {
  switch (result) {
    case kOpenTableMissing:
      return "TEasyDataset.OpenTable - table " + Quoted(table_name_) + " does not exist.";
    case kOpenInvalidPassword:
      return "TEasyDataset.OpenTable - invalid password.";
    case kOpenNoPassword:
      return "TEasyDataset.OpenTable - no password specified.";
    case kOpenFilesMissing:
      return "TEasyDataset.OpenTable - table " + Quoted(table_name_) +
             " does not exist or some files of table are missed or locked.";
    case kOpenBLOBHeadersCorrupted:
      return "TEasyDataset.OpenTable - table " + Quoted(table_name_) +
             " has a corrupted blob headers.";
    default:
      return "TEasyDataset.OpenTable - error.";
  }
}

// An open dataset runs fn on its own manager under the dataset lock. A closed one connects to the
// table just for the call, raises the open error text if that fails, runs fn under the manager
// lock and disconnects on every path.
void TEasyDataset::WithManager(const std::function<void(TEasyDataManager&)>& fn) {
  if (manager_ != nullptr) {
    TEasyDatasetLock lock(*this);
    fn(*manager_);
    return;
  }
  TEasyDataManager* m = aaGetDataManager(table_name_, &ResolveStore());
  int rc = 0;
  opening_ = true;
  try {
    rc = m->ConnectDataset(*this);
  } catch (...) {
    opening_ = false;
    aaReleaseDataManager(m);
    throw;
  }
  opening_ = false;
  if (rc != kOpenTableOK) {
    aaReleaseDataManager(m);
    throw std::runtime_error(OpenErrorText(rc));
  }
  try {
    TDataManagerLock lock(*m);
    fn(*m);
  } catch (...) {
    aaDisconnectDataset(m, *this);
    throw;
  }
  aaDisconnectDataset(m, *this);
}

// ---- open and close ----

void TEasyDataset::InternalOpen() {
  // The read-ahead block is dropped, since it may hold records of an earlier table.
  read_ahead_ = {};
  TEasySessionLock engine(EngineSession());
  TEasyDataManager* m = nullptr;
  int rc = 0;
  try {
    // Acquiring the store sits inside the try, so a failed connect also releases the database
    // registration.
    m = aaGetDataManager(table_name_, &AcquireStore());
    opening_ = true;
    rc = m->ConnectDataset(*this);
  } catch (...) {
    opening_ = false;
    aaReleaseDataManager(m);
    ReleaseStore();
    throw;
  }
  opening_ = false;
  if (rc != kOpenTableOK) {
    aaReleaseDataManager(m);
    ReleaseStore();
    throw std::runtime_error(OpenErrorText(rc));
  }
  // manager_ is set before the field and index setup because the calls below read it; the catch
  // clears it again.
  manager_ = m;
  try {
    TDataManagerLock lock(*m);
    const TTableHeaders& headers = m->Headers();
    FieldDefs().Clear();
    storage_field_.clear();
    // storage_field_[i] is the stored field number of dataset field i. An auto-increment table
    // shows its record ID first, mapped to kRecordIdField: two stored fields give [kRecordIdField,
    // 0, 1], otherwise [0, 1].
    if (headers.header.TableFlags == kTableFlagsAutoInc) {
      FieldDefs().Add(headers.header.AutoIncFieldName, kFtAutoInc, 0, false);
      storage_field_.push_back(kRecordIdField);
    }
    for (size_t i = 0; i < headers.fields.size(); ++i) {
      const FieldHeaderType& f = headers.fields[i];
      FieldDefs().Add(f.FieldName, f.FieldType, DeclaredSize(f), f.Required != 0);
      storage_field_.push_back(static_cast<int32_t>(i));
    }
    // Cleared so ReloadIndexDefs does not follow an index name from an earlier open; ResolveIndex
    // then picks the index from IndexName or IndexFieldNames with open-time error texts.
    current_index_name_.clear();
    ReloadIndexDefs();
    index_no_ = ResolveIndex(true);
    current_index_name_ = m->Indexes().Header(index_no_).IndexName;
    range_active_ = false;
    list_stale_ = true;
    // A Filter that does not parse, or names an unknown field, fails the open.
    if (Filtered() && !IsBlankFilter(Filter())) {
      PrepareFilter(filter_parser_, filter_text_, filter_bound_options_, Filter(), FilterOptions());
    }
    // The visible list is built now, so an error while building it fails the open.
    RebuildList();
  } catch (...) {
    manager_ = nullptr;
    aaDisconnectDataset(m, *this);
    ReleaseStore();
    throw;
  }
}

void TEasyDataset::InternalClose() {
  read_ahead_ = {};
  if (manager_ != nullptr) {
    TEasyDataManager* m = manager_;
    // manager_ is cleared before disconnecting, so the dataset reads as closed even if the
    // disconnect raises.
    manager_ = nullptr;
    try {
      TEasySessionLock engine(EngineSession());
      aaDisconnectDataset(m, *this);
    } catch (...) {
      // A closed dataset is closed even when its table could not be released: the last
      // disconnect closes the table, which reports changes it could not store through the
      // data manager's error handler instead of raising.
    }
  }
  try {
    ReleaseStore();
  } catch (...) {
    // The database (or its session) is gone already: there is nothing left to release.
  }
  // Lists and maps are emptied and marked stale and any range dropped, so a reopen starts fresh.
  visible_.clear();
  position_of_.clear();
  positions_stale_ = true;
  list_stale_ = true;
  range_active_ = false;
}

// Rebuilds IndexDefs from the index headers: key field names are joined with ";", and the
// descending and case-insensitive ones are gathered the same way. Example: a key Name
// (descending), City gives Fields "Name;City" and DescFields "Name".
void TEasyDataset::ReloadIndexDefs() {
  TIndexList& list = manager_->Indexes();
  const TTableHeaders& headers = manager_->Headers();
  auto name_of = [&](int32_t field) -> std::string {
    if (field == kRecordIdField) return headers.header.AutoIncFieldName;
    if (field >= 0 && static_cast<size_t>(field) < headers.fields.size())
      return headers.fields[static_cast<size_t>(field)].FieldName;
    return {};
  };
  IndexDefs().Clear();
  for (int32_t i = 0; i < list.Count(); ++i) {
    const IndexHeaderType& h = list.Header(i);
    std::string fields, desc, case_ins;
    for (int32_t k = 0; k < h.KeyFieldCount; ++k) {
      const std::string name = name_of(h.KeyFields[static_cast<size_t>(k)]);
      fields += (k > 0 ? ";" : "") + name;
      if (!h.AscendingBit(k)) desc += (desc.empty() ? "" : ";") + name;
      if (h.CaseInsensitiveBit(k)) case_ins += (case_ins.empty() ? "" : ";") + name;
    }
    uint32_t options = 0;
    if (h.CaseInsensitiveIndex != 0) options |= ixCaseInsensitive;
    if (h.DescendingIndex != 0) options |= ixDescending;
    if ((h.IndexOptions & kIndexPrimary) != 0) options |= ixPrimary;
    // The unique option is not reported for an index led by the record ID in a table without
    // auto-increment.
    const bool unique_allowed = headers.header.TableFlags == kTableFlagsAutoInc ||
                                h.KeyFieldCount == 0 || h.KeyFields[0] != kRecordIdField;
    if ((h.IndexOptions & kIndexUnique) != 0 && unique_allowed) options |= ixUnique;
    TIndexDef& def = IndexDefs().Add(h.IndexName, fields, options);
    def.DescFields = desc;
    def.CaseInsFields = case_ins;
  }
  // The current index is followed by name, so when index positions shift the order stays and only
  // index_no_ changes.
  if (!current_index_name_.empty()) {
    const int32_t n = list.FindIndex(current_index_name_);
    if (n >= 0) {
      if (n != index_no_) {
        index_no_ = n;
        list_stale_ = true;
      }
    } else {
      // The current index is gone: back to the record-ID order.
      index_no_ = 0;
      index_name_.clear();
      index_field_names_.clear();
      current_index_name_ = list.Header(0).IndexName;
      list_stale_ = true;
    }
  }
}

// ---- order ----

int TEasyDataset::IndexForFields(std::string_view list) const {
  // Picks the first index whose leading key fields are the listed names in order; more key fields
  // are allowed. An index whose compared keys are all strings with one ignoring case is skipped,
  // while a mix with non-string keys is accepted. Returns -1 for an empty list or no match.
  const std::vector<std::string> names = SplitFieldNames(list);
  if (names.empty()) return -1;
  TIndexList& indexes = manager_->Indexes();
  const TTableHeaders& headers = manager_->Headers();
  for (int32_t i = 0; i < indexes.Count(); ++i) {
    const IndexHeaderType& h = indexes.Header(i);
    if (h.KeyFieldCount < static_cast<int32_t>(names.size())) continue;
    bool all_text = true;
    bool case_sensitive = true;
    bool same = true;
    for (size_t k = 0; k < names.size() && same; ++k) {
      const int32_t f = h.KeyFields[k];
      std::string name;
      TFieldType type = kFtInteger;
      if (f == kRecordIdField) {
        name = headers.header.AutoIncFieldName;
      } else {
        name = headers.fields[static_cast<size_t>(f)].FieldName;
        type = headers.fields[static_cast<size_t>(f)].FieldType;
      }
      same = SameName(name, names[k]);
      if (!IsStringType(type)) all_text = false;
      if (h.IgnoresCase(static_cast<int32_t>(k))) case_sensitive = false;
    }
    if (!same) continue;
    if (all_text && !case_sensitive) continue;
    return i;
  }
  return -1;
}

// IndexName wins over IndexFieldNames; with neither, index 0 is used. The opening flag only
// selects which error text a missing index raises.
int TEasyDataset::ResolveIndex(bool opening) const {
  if (!index_name_.empty()) {
    const int32_t n = manager_->Indexes().FindIndex(index_name_);
    if (n < 0) {
      if (opening)
        throw std::runtime_error("TEasyDataSet.InternalOpen - Invalid index name '" + index_name_ +
                                 "'");
      throw std::runtime_error("Error in TEasyDataSet.OpenIndex - index " + Quoted(index_name_) +
                               " not found!");
    }
    return n;
  }
  if (!index_field_names_.empty()) {
    const int n = IndexForFields(index_field_names_);
    if (n < 0) {
      if (opening)
        throw std::runtime_error("TEasyDataSet.InternalOpen - Invalid index field names '" +
                                 index_field_names_ + "'");
      throw std::runtime_error("Index for fields " + Quoted(index_field_names_) +
                               " does not exist.");
    }
    return n;
  }
  return 0;
}

void TEasyDataset::ReorderTo(int index_no) {
  // An unchanged index returns without refreshing.
  if (index_no == index_no_) return;
  index_no_ = index_no;
  current_index_name_ = manager_->Indexes().Header(index_no).IndexName;
  list_stale_ = true;
  // The base keeps the current record current by its bookmark.
  Refresh();
}

void TEasyDataset::SetIndexName(std::string name) {
  ChangeOrder(std::move(name), false);
}

void TEasyDataset::SetIndexFieldNames(std::string names) {
  ChangeOrder(std::move(names), true);
}

void TEasyDataset::ChangeOrder(std::string value, bool by_field_names) {
  // IndexName and IndexFieldNames exclude each other: setting one clears the other.
  std::string& chosen = by_field_names ? index_field_names_ : index_name_;
  std::string& other = by_field_names ? index_name_ : index_field_names_;
  if (!Active()) {
    chosen = std::move(value);
    // Only a non-empty value clears the other property, so clearing one leaves the other as set.
    if (!chosen.empty()) other.clear();
    return;
  }
  CheckBrowseMode();
  // Both old values are kept, so an order that cannot be resolved restores them before the error
  // passes on, and the dataset stays in its old order.
  std::string old_name = index_name_, old_fields = index_field_names_;
  chosen = std::move(value);
  if (!chosen.empty()) other.clear();
  int n = 0;
  try {
    TEasyDatasetLock lock(*this);
    n = ResolveIndex(false);
  } catch (...) {
    index_name_ = std::move(old_name);
    index_field_names_ = std::move(old_fields);
    throw;
  }
  ReorderTo(n);
}

std::vector<std::string> TEasyDataset::IndexKeyFieldNames() const {
  std::vector<std::string> names;
  // Empty while closed; the record ID is named by its auto-increment field name.
  if (manager_ == nullptr) return names;
  TEasyDatasetLock lock(*this);
  const IndexHeaderType& h = manager_->Indexes().Header(index_no_);
  const TTableHeaders& headers = manager_->Headers();
  for (int32_t f : h.KeyFields) {
    names.push_back(f == kRecordIdField ? headers.header.AutoIncFieldName
                                        : headers.fields[static_cast<size_t>(f)].FieldName);
  }
  return names;
}

int TEasyDataset::IndexFieldCount() const {
  if (manager_ == nullptr) return 0;
  TEasyDatasetLock lock(*this);
  return manager_->Indexes().Header(index_no_).KeyFieldCount;
}

TField& TEasyDataset::IndexFields(int index) const {
  // The FieldNo in the second message is the stored field number plus one.
  if (manager_ == nullptr || index < 0 || index >= IndexFieldCount()) {
    throw std::runtime_error("Error in TEasyDataSet.GetIndexField - invalid index, index = " +
                             std::to_string(index) + ".");
  }
  const int32_t f = manager_->Indexes().Header(index_no_).KeyFields[static_cast<size_t>(index)];
  const int field = FieldIndexOfStored(f);
  if (field < 0) {
    throw std::runtime_error("Error in TEasyDataSet.GetIndexField - no such field, FieldNo = " +
                             std::to_string(f + 1) + ".");
  }
  return Fields(field);
}

// Linear inverse of storage_field_; -1 when no dataset field shows the stored field.
int TEasyDataset::FieldIndexOfStored(int32_t field_no) const {
  for (size_t i = 0; i < storage_field_.size(); ++i) {
    if (storage_field_[i] == field_no) return static_cast<int>(i);
  }
  return -1;
}

int32_t TEasyDataset::StoredFieldNo(int field_index) const {
  // -2 marks an out-of-range index, kept apart from every stored number and the record-ID marker.
  if (field_index < 0 || static_cast<size_t>(field_index) >= storage_field_.size()) return -2;
  return storage_field_[static_cast<size_t>(field_index)];
}

std::vector<int> TEasyDataset::InternalKeyFields() {
  std::vector<int> keys;
  if (manager_ == nullptr) return keys;
  TEasyDatasetLock lock(*this);
  for (int32_t f : manager_->Indexes().Header(index_no_).KeyFields) {
    const int field = FieldIndexOfStored(f);
    // Key fields that no dataset field shows are skipped.
    if (field >= 0) keys.push_back(field);
  }
  return keys;
}

std::vector<std::string> TEasyDataset::InternalDetailKeyFields() const {
  if (manager_ == nullptr) return TDataSet::InternalDetailKeyFields();
  return IndexKeyFieldNames();
}

bool TEasyDataset::InternalMasterLinkValid() const {
  TDataSet* master = MasterSource()->DataSet();
  const std::vector<std::string> master_names = SplitFieldNames(MasterFields());
  const std::vector<std::string> detail_names = DetailKeyFieldNames();
  // Each master field and its detail key field must have the same type or both be numeric; the
  // check runs over the master field names.
  for (size_t k = 0; k < master_names.size(); ++k) {
    const TFieldType a = master->FieldByName(master_names[k]).DataType();
    const TFieldType b = FieldByName(detail_names[k]).DataType();
    if (a != b && !(IsNumericType(a) && IsNumericType(b))) return false;
  }
  return true;
}

// ---- the visible list ----

int32_t TEasyDataset::LowerBound(int32_t index_no, const TIndexKey& key, int32_t fields,
                                 bool partial) {
  // Binary search for the first position whose entry is not less than key, comparing `fields` key
  // fields (a prefix for text when partial). With UpperBound it bounds the run of equal keys:
  // entries A, B, B, C and key B give 1 here and 3 there.
  TIndexList& list = manager_->Indexes();
  // BuildIndex is called first so the array matches the current records.
  list.BuildIndex(index_no);
  const IndexHeaderType& h = list.Header(index_no);
  const TaaIntArray& arr = list.Array(index_no);
  TIndexKey entry;
  int32_t lo = 0, hi = static_cast<int32_t>(arr.size());
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    manager_->ReadIndexKey(arr[static_cast<size_t>(mid)], h.KeyFields, entry);
    if (CompareIndexKeys(h, key, entry, fields, partial) > 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Same search as LowerBound but stops at the first entry greater than key, so equal entries fall
// before the result.
int32_t TEasyDataset::UpperBound(int32_t index_no, const TIndexKey& key, int32_t fields,
                                 bool partial) {
  TIndexList& list = manager_->Indexes();
  list.BuildIndex(index_no);
  const IndexHeaderType& h = list.Header(index_no);
  const TaaIntArray& arr = list.Array(index_no);
  TIndexKey entry;
  int32_t lo = 0, hi = static_cast<int32_t>(arr.size());
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    manager_->ReadIndexKey(arr[static_cast<size_t>(mid)], h.KeyFields, entry);
    if (CompareIndexKeys(h, key, entry, fields, partial) >= 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool TEasyDataset::MakeKey(int32_t index_no, const std::vector<TETblValue>& values,
                           TIndexKey& key) const {
  const IndexHeaderType& h = manager_->Indexes().Header(index_no);
  const TTableHeaders& headers = manager_->Headers();
  // The key covers every key field of index_no; values fill the leading ones, extra values are
  // ignored and missing ones stay default.
  key.RecordID = 0;
  key.Values.assign(static_cast<size_t>(h.KeyFieldCount), TIndexKeyValue{});
  try {
    for (size_t k = 0; k < values.size() && k < static_cast<size_t>(h.KeyFieldCount); ++k) {
      const int32_t f = h.KeyFields[k];
      const TETblValue& value = values[k];
      if (f == kRecordIdField) {
        // A null record ID becomes INT32_MIN, below every ID.
        if (value.IsNull()) {
          key.RecordID = INT32_MIN;
        } else {
          TETblValue copy = value;
          if (copy.Type() != kFtInteger) copy.Convert(kFtInteger);
          key.RecordID = copy.AsInteger();
        }
        continue;
      }
      if (value.IsNull()) continue;
      key.Values[k] = KeyValueFromValue(headers.fields[static_cast<size_t>(f)].FieldType, value);
    }
  } catch (const std::exception&) {
    // A value that cannot be converted gives false; callers then show no records.
    return false;
  }
  return true;
}

std::vector<uint8_t> TEasyDataset::FindMatchSet() {
  // One byte per physical record, non-zero for a match; empty means nothing is filtered out.
  if (!Filtered() || IsBlankFilter(Filter())) return {};
  try {
    PrepareFilter(filter_parser_, filter_text_, filter_bound_options_, Filter(), FilterOptions());
  } catch (...) {
    // Reported by the change that set the text; meanwhile nothing is filtered out.
    return {};
  }
  return EvaluateFilter(filter_parser_);
}

// The candidate run starts as the whole index [0, n) and each active setting narrows lo and hi or
// marks records; the last loop applies the marks, the record condition, DISTINCT and skip/limit in
// index order.
void TEasyDataset::RebuildList() {
  TEasyDatasetLock lock(*this);
  TIndexList& list = manager_->Indexes();
  list.BuildIndex(index_no_);
  const auto n = static_cast<int32_t>(list.Array(index_no_).size());
  int32_t lo = 0, hi = n;
  if (MasterLinkActive()) {
    const std::vector<TETblValue> values = MasterValues();
    TIndexKey key;
    if (!MakeKey(index_no_, values, key)) {
      // Master values that cannot be made into a key leave the detail empty.
      hi = 0;
    } else {
      const auto fields = static_cast<int32_t>(values.size());
      lo = std::max(lo, LowerBound(index_no_, key, fields, false));
      hi = std::min(hi, UpperBound(index_no_, key, fields, false));
    }
  }
  if (range_active_) {
    TIndexKey key;
    if (!range_start_.empty()) {
      if (!MakeKey(index_no_, range_start_, key)) {
        hi = 0;
      } else {
        const auto fields = static_cast<int32_t>(range_start_.size());
        // An exclusive start begins after the equal keys, an exclusive end stops before them.
        // Example: keys 1, 2, 2, 3 with start 2 exclusive give lo 3; with end 2 exclusive, hi 1.
        lo = std::max(lo, range_start_exclusive_ ? UpperBound(index_no_, key, fields, false)
                                                 : LowerBound(index_no_, key, fields, false));
      }
    }
    if (!range_end_.empty()) {
      if (!MakeKey(index_no_, range_end_, key)) {
        hi = 0;
      } else {
        const auto fields = static_cast<int32_t>(range_end_.size());
        hi = std::min(hi, range_end_exclusive_ ? LowerBound(index_no_, key, fields, false)
                                               : UpperBound(index_no_, key, fields, false));
      }
    }
  }
  std::vector<uint8_t> match = FindMatchSet();
  // A key range of the record condition limits the records tested: over the current index
  // the walk itself, over another index the records marked from its range.
  bool marked = false;
  // When the condition's narrowest key range is on the current index, lo and hi are intersected
  // with it; on another index its records become the match set only when that range is smaller
  // than the current run.
  const TKeyNarrowing narrow = NarrowestKeyRange();
  if (narrow.index_no == index_no_) {
    lo = std::max(lo, narrow.lo);
    hi = std::min(hi, narrow.hi);
  } else if (narrow.index_no >= 0 && narrow.hi - narrow.lo < hi - lo) {
    std::vector<uint8_t> marks(static_cast<size_t>(n), 0);
    const TaaIntArray& in_range = list.Array(narrow.index_no);
    for (int32_t i = narrow.lo; i < narrow.hi; ++i) {
      const auto phys = static_cast<size_t>(in_range[static_cast<size_t>(i)]);
      // Records outside the filter stay unmarked.
      if (phys < marks.size() && (match.empty() || match[phys] != 0)) marks[phys] = 1;
    }
    match = std::move(marks);
    marked = true;
  }
  // Without a limit the condition runs over the records in record order, reading them in
  // blocks, instead of one record at a time in index order.
  std::vector<uint8_t> passes;
  // The bulk scan runs only without a limit, and only when records were marked or the run covers
  // more than a quarter of the index: with n 1000, a run of 300 is scanned, one of 200 is tested
  // record by record.
  if (record_condition_ && limit_ < 0 && (marked || hi - lo > n / 4)) {
    std::vector<uint8_t> wanted;
    if (marked) {
      wanted = match;
    } else if (lo > 0 || hi < n || !match.empty()) {
      wanted.assign(static_cast<size_t>(n), 0);
      const TaaIntArray& in_order = list.Array(index_no_);
      for (int32_t i = std::max(lo, 0); i < hi; ++i) {
        const auto phys = static_cast<size_t>(in_order[static_cast<size_t>(i)]);
        if (match.empty() || match[phys] != 0) wanted[phys] = 1;
      }
    }
    passes = ScanRecordCondition(wanted);
  }
  int32_t group_count = 0;
  std::vector<int32_t> group_of;
  if (!distinct_fields_.empty()) group_of = DistinctGroups(group_count);
  std::vector<uint8_t> group_seen(static_cast<size_t>(group_count), 0);
  // The index is built again and its array fetched after the steps above.
  list.BuildIndex(index_no_);
  const TaaIntArray& arr = list.Array(index_no_);
  visible_.clear();
  int32_t skipped = 0;
  std::vector<uint8_t> record_copy;
  for (int32_t i = lo; i < hi; ++i) {
    const int32_t phys = arr[static_cast<size_t>(i)];
    if (!match.empty() && match[static_cast<size_t>(phys)] == 0) continue;
    // A bulk scan result decides when there is one; otherwise the condition is tested on each
    // record here.
    if (!passes.empty() ? passes[static_cast<size_t>(phys)] == 0
                        : record_condition_ && !TestRecordCondition(phys, record_copy))
      continue;
    if (!group_of.empty()) {
      // Only the first record of each DISTINCT group in index order is shown.
      uint8_t& seen = group_seen[static_cast<size_t>(group_of[static_cast<size_t>(phys)])];
      if (seen != 0) continue;
      seen = 1;
    }
    // Skip counts records that passed every test, then the limit caps the shown ones: skip 2 and
    // limit 3 over passing r1..r10 show r3, r4, r5.
    if (skipped < skip_) {
      ++skipped;
      continue;
    }
    if (limit_ >= 0 && static_cast<int32_t>(visible_.size()) >= limit_) break;
    visible_.push_back(phys);
  }
  // The table's change counter is noted so EnsureList rebuilds once the table changes.
  list_counter_ = manager_->Header().ChangeCounter;
  list_stale_ = false;
  positions_stale_ = true;
}

void TEasyDataset::RebuildPositions() {
  // position_of_[phys] is a record's visible position, -1 when it is hidden.
  position_of_.assign(static_cast<size_t>(manager_->RecordCount()), -1);
  for (size_t i = 0; i < visible_.size(); ++i) {
    position_of_[static_cast<size_t>(visible_[i])] = static_cast<int32_t>(i);
  }
  positions_stale_ = false;
}

void TEasyDataset::EnsureList() {
  // Rebuilds when marked stale or when the table changed since the last build.
  if (list_stale_ || manager_->Header().ChangeCounter != list_counter_) RebuildList();
}

void TEasyDataset::EnsurePositions() {
  EnsureList();
  if (positions_stale_) RebuildPositions();
}

const std::vector<int32_t>& TEasyDataset::VisibleList() {
  // A closed dataset raises the GetRecordCount text.
  if (manager_ == nullptr) RaiseClosed("GetRecordCount");
  TEasyDatasetLock lock(*this);
  EnsureList();
  return visible_;
}

int32_t TEasyDataset::PhysRecNoAt(int pos) {
  const std::vector<int32_t>& list = VisibleList();
  // Out-of-range positions raise std::out_of_range.
  return list.at(static_cast<size_t>(pos));
}

// Finds a record's physical number from its ID, -1 when none has it. With index 0 keyed only on
// the record ID a binary search is used and the found entry's ID checked; otherwise every record
// is scanned.
int32_t TEasyDataset::PhysOfRecordID(int32_t id) {
  // The record fetched last is the one asked for most often (its BLOB values are read
  // after the fetch); a record may have moved since, so its ID is checked.
  if (id == fetched_id_ && fetched_phys_ >= 0 && fetched_phys_ < manager_->RecordCount() &&
      manager_->Layout().GetRecordID(RecordBytes(fetched_phys_)) == id)
    return fetched_phys_;
  TIndexList& list = manager_->Indexes();
  const IndexHeaderType& h = list.Header(0);
  TIndexKey key;
  key.RecordID = id;
  key.Values.assign(static_cast<size_t>(h.KeyFieldCount), TIndexKeyValue{});
  if (h.KeyFieldCount == 1 && h.KeyFields[0] == kRecordIdField) {
    const int32_t pos = LowerBound(0, key, 1, false);
    const TaaIntArray& arr = list.Array(0);
    if (pos < static_cast<int32_t>(arr.size())) {
      const int32_t phys = arr[static_cast<size_t>(pos)];
      if (manager_->Layout().GetRecordID(manager_->GetRecordPtr(phys)) == id) return phys;
    }
    return -1;
  }
  // Index 0 is not a plain record-ID index: search the records.
  for (int32_t phys = 0; phys < manager_->RecordCount(); ++phys) {
    if (manager_->Layout().GetRecordID(manager_->GetRecordPtr(phys)) == id) return phys;
  }
  return -1;
}

int TEasyDataset::InternalRecordCount() {
  // Zero while closed.
  if (manager_ == nullptr) return 0;
  TEasyDatasetLock lock(*this);
  EnsureList();
  return static_cast<int>(visible_.size());
}

int32_t TEasyDataset::InternalBookmarkAt(int pos) {
  TEasyDatasetLock lock(*this);
  EnsureList();
  return manager_->Layout().GetRecordID(
      manager_->GetRecordPtr(visible_.at(static_cast<size_t>(pos))));
}

int TEasyDataset::InternalPositionOf(int32_t bookmark) {
  // -1 while closed, for an unknown ID, or for a record the list hides.
  if (manager_ == nullptr) return -1;
  TEasyDatasetLock lock(*this);
  EnsurePositions();
  const int32_t phys = PhysOfRecordID(bookmark);
  if (phys < 0) return -1;
  return position_of_[static_cast<size_t>(phys)];
}

void TEasyDataset::InternalRefresh() {
  // Only marks the list; it is rebuilt on the next access.
  list_stale_ = true;
}

void TEasyDataset::InternalMasterChanged() {
  list_stale_ = true;
}

void TEasyDataset::InternalFilterChanged() {
  list_stale_ = true;
  // An active non-blank filter is parsed now, so a bad text raises at the change rather than at
  // the next rebuild.
  if (manager_ != nullptr && Filtered() && !IsBlankFilter(Filter())) {
    TEasyDatasetLock lock(*this);
    PrepareFilter(filter_parser_, filter_text_, filter_bound_options_, Filter(), FilterOptions());
  }
}

// ---- reading ----

TETblValue TEasyDataset::ReadStoredField(std::span<const uint8_t> record, int field_index) const {
  TETblValue value;
  ReadStoredFieldInto(record, field_index, value);
  return value;
}

void TEasyDataset::ReadStoredFieldInto(std::span<const uint8_t> record, int field_index,
                                       TETblValue& value) const {
  const TRecordLayout& layout = manager_->Layout();
  const int32_t f = storage_field_[static_cast<size_t>(field_index)];
  // The record-ID field is read from the record's ID, not from a stored field.
  if (f == kRecordIdField) {
    value.SetAutoInc(layout.GetRecordID(record));
    return;
  }
  layout.ReadFieldInto(record, f, value);
}

std::span<const uint8_t> TEasyDataset::ReadAheadRecord(int32_t phys) {
  // Rows of a list in record order (no index, or the record ID's) are read in blocks: one
  // read of many records instead of a trip through the record page cache for each. Reading
  // ahead starts at the third record asked for in a row; a list in any other order never
  // reads ahead, it reads single records (see below).
  constexpr int32_t kAheadRecords = 128;
  TReadAhead& a = read_ahead_;
  const int32_t counter = manager_->Header().ChangeCounter;
  // run counts consecutive +1 steps and rising counts rising steps; a repeated record changes
  // neither. Example: 10, 11, 12 after a jump give run 0, 1, 2, so the request for 12 reads 128
  // records starting at 12.
  if (phys != a.last_phys) {  // several fields of one record keep the run
    a.run = phys == a.last_phys + 1 ? a.run + 1 : 0;
    a.rising = phys > a.last_phys ? a.rising + 1 : 0;
    a.last_phys = phys;
  }
  // A block from another manager or from before a table change is discarded by setting its count
  // to 0.
  if (a.manager != manager_ || a.counter != counter) {
    a.manager = manager_;
    a.counter = counter;
    a.count = 0;
  }
  if (phys < a.first || phys >= a.first + a.count) {
    // Records asked for in rising order with gaps (a key range of an index whose equal
    // keys are in record order) are read one by one: a page of the record cache for each
    // would copy mostly records nobody asks for. So is a record asked for in any other order
    // that the record cache does not hold: loading it there would push out a page that may
    // be wanted again, for a record a sorted list reads once.
    const int32_t want = a.run >= 2 ? kAheadRecords : 1;
    // An empty span tells the caller to read the record through the manager's cache.
    if (want == 1 && a.rising < 2 && manager_->HoldsRecord(phys)) return {};
    a.first = phys;
    a.count = manager_->ReadRecords(phys, want, a.bytes);
    // Nothing read also gives an empty span.
    if (a.count <= 0) return {};
  }
  return RecordBytes(phys);
}

std::span<const uint8_t> TEasyDataset::RecordBytes(int32_t phys) {
  const TReadAhead& a = read_ahead_;
  // Within a valid block a record sits at (phys - first) times the record size: first 100, record
  // size 64 and phys 103 give offset 192.
  if (a.manager == manager_ && a.counter == manager_->Header().ChangeCounter && phys >= a.first &&
      phys < a.first + a.count) {
    const auto rec = static_cast<size_t>(manager_->Layout().RecSize());
    return std::span<const uint8_t>(a.bytes).subspan(static_cast<size_t>(phys - a.first) * rec,
                                                     rec);
  }
  // Otherwise the manager's record cache supplies it.
  return manager_->GetRecordPtr(phys);
}

void TEasyDataset::InternalFetch(int pos, TRecordBuffer& buf) {
  TEasyDatasetLock lock(*this);
  EnsureList();
  const int32_t phys = visible_.at(static_cast<size_t>(pos));
  std::span<const uint8_t> record = ReadAheadRecord(phys);
  // An empty span from ReadAheadRecord falls back to the record cache.
  if (record.empty()) record = manager_->GetRecordPtr(phys);
  const TRecordLayout& layout = manager_->Layout();
  for (size_t i = 0; i < storage_field_.size(); ++i) {
    const int32_t f = storage_field_[i];
    const TFieldType type = Fields(static_cast<int>(i)).DataType();
    // BLOB fields are left null and only marked deferred when the record holds a value;
    // InternalLoadBlobInto reads them on demand.
    if (f >= 0 && IsBLOBType(type)) {
      buf.values[i].SetNull(type);
      if (!layout.IsFieldNull(record, f)) buf.blob_deferred[i] = 1;
      continue;
    }
    ReadStoredFieldInto(record, static_cast<int>(i), buf.values[i]);
  }
  buf.bookmark = layout.GetRecordID(record);
  // The fetched ID and physical number feed the shortcut in PhysOfRecordID.
  fetched_id_ = *buf.bookmark;
  fetched_phys_ = phys;
}

void TEasyDataset::InternalPrefetch(int far, int near) {
  TEasyDatasetLock lock(*this);
  // A stale list is not rebuilt for a prefetch; nothing is prefetched then.
  if (list_stale_) return;
  const auto phys_at = [&](int pos) {
    return pos >= 0 && static_cast<size_t>(pos) < visible_.size()
               ? visible_[static_cast<size_t>(pos)]
               : -1;
  };
  const int32_t far_phys = phys_at(far);
  const int32_t near_phys = phys_at(near);
  // The far record is prefetched and, for BLOB fields, the far and near values with hints 0 and 1.
  if (far_phys >= 0) manager_->PrefetchRecord(far_phys);
  for (size_t i = 0; i < storage_field_.size(); ++i) {
    const int32_t f = storage_field_[i];
    if (f >= 0 && IsBLOBType(Fields(static_cast<int>(i)).DataType())) {
      if (far_phys >= 0) manager_->PrefetchBLOBValue(f, far_phys, 0);
      if (near_phys >= 0) manager_->PrefetchBLOBValue(f, near_phys, 1);
    }
  }
}

bool TEasyDataset::InternalReadRowField(int pos, int field_index, TETblValue& value) {
  if (manager_ == nullptr) return false;
  TEasyDatasetLock lock(*this);
  EnsureList();
  // An out-of-range position returns false instead of raising.
  if (pos < 0 || static_cast<size_t>(pos) >= visible_.size()) return false;
  value = ReadVisibleField(pos, field_index);
  return true;
}

TETblValue TEasyDataset::InternalReadField(int pos, int field_index) {
  TEasyDatasetLock lock(*this);
  EnsureList();
  return ReadVisibleField(pos, field_index);
}

TETblValue TEasyDataset::ReadVisibleField(int pos, int field_index) {
  const int32_t phys = visible_.at(static_cast<size_t>(pos));
  const int32_t f = storage_field_.at(static_cast<size_t>(field_index));
  // The read-ahead path is taken only while no scan record is set and the field is not a BLOB;
  // otherwise ReadStoredValue reads it.
  if (scan_record_.empty() && !(f >= 0 && IsBLOBType(FieldDefs()[field_index].Type))) {
    const std::span<const uint8_t> record = ReadAheadRecord(phys);
    if (!record.empty()) return ReadStoredField(record, field_index);
  }
  return ReadStoredValue(phys, field_index);
}

TETblValue TEasyDataset::InternalLoadBlob(const TRecordBuffer& buf, int field_index) {
  TETblValue value;
  InternalLoadBlobInto(buf, field_index, value);
  return value;
}

void TEasyDataset::InternalLoadBlobInto(const TRecordBuffer& buf, int field_index,
                                        TETblValue& value) {
  const TFieldType type = Fields(field_index).DataType();
  std::vector<uint8_t> bytes = value.TakeBuffer();  // read into the room the value had
  value.SetNull(type);
  if (manager_ == nullptr || !buf.bookmark) return;
  TEasyDatasetLock lock(*this);
  // The record is found again by its bookmark, as its physical number may have changed since the
  // fetch; a lost record leaves the value null.
  const int32_t phys = PhysOfRecordID(*buf.bookmark);
  if (phys < 0) return;
  manager_->ReadBLOBValue(bytes, storage_field_.at(static_cast<size_t>(field_index)), phys);
  const bool empty = bytes.empty();
  // An empty read is passed on as the empty flag.
  value.SetRaw(type, std::move(bytes), empty);
}

// ---- writing ----

void TEasyDataset::InternalInitRecord(TRecordBuffer& buf) {
  TEasyDatasetLock lock(*this);
  // The bookmark is the next auto-increment value for now; InternalPost may still choose another.
  const int32_t id = manager_->Header().LastAutoInc + 1;
  buf.bookmark = id;
  const int field = FieldIndexOfStored(kRecordIdField);
  if (field >= 0) buf.values[static_cast<size_t>(field)].SetAutoInc(id);
}

void TEasyDataset::InternalValidateWrite(const TField& field, TETblValue& value) {
  if (value.IsNull()) return;
  // Over-long text is cut, not rejected: a string to Size ANSI bytes, a wide string to Size/2 code
  // units (Size 10 keeps 5). A Size of 0 leaves the value as it is.
  if (field.DataType() == kFtString && field.Size() > 0) {
    const std::string ansi = value.AnsiText();
    if (static_cast<int32_t>(ansi.size()) > field.Size()) {
      value.SetAnsiString(std::string_view(ansi).substr(0, static_cast<size_t>(field.Size())));
    }
  } else if (field.DataType() == kFtWideString && field.Size() > 0) {
    const std::u16string text = value.WideText();
    const size_t units = static_cast<size_t>(field.Size()) / 2;
    if (text.size() > units) value.SetWideString(std::u16string_view(text).substr(0, units));
  }
}

// Checks each unique or primary index for an entry equal to the record's key other than the record
// itself. On insert, a clash on an index keyed only on the record ID takes the next auto-increment
// ID, written into `writable`, and checking goes on with it; any other clash raises a key
// violation.
void TEasyDataset::CheckUnique(std::span<const uint8_t> record, int32_t own_id, int32_t own_phys,
                               int32_t& new_id, std::span<uint8_t> writable) {
  const bool inserting = own_phys < 0;
  TIndexList& list = manager_->Indexes();
  const TRecordLayout& layout = manager_->Layout();
  new_id = own_id;
  TIndexKey key, entry;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const IndexHeaderType& h = list.Header(i);
    if ((h.IndexOptions & (kIndexUnique | kIndexPrimary)) == 0) continue;
    ReadIndexKeyFromRecord(layout, record, h.KeyFields, key);
    key.RecordID = new_id;
    const int32_t lo = LowerBound(i, key, -1, false);
    const int32_t hi = UpperBound(i, key, -1, false);
    bool clash = false;
    const TaaIntArray& arr = list.Array(i);
    // An equal entry that is not the record itself (re-posting an unchanged key passes).
    for (int32_t p = lo; p < hi && !clash; ++p) {
      // own_phys is -1 on insert, so any equal entry clashes.
      if (arr[static_cast<size_t>(p)] != own_phys) clash = true;
    }
    if (!clash) continue;
    if (inserting && h.KeyFieldCount == 1 && h.KeyFields[0] == kRecordIdField) {
      new_id = manager_->Header().LastAutoInc + 1;
      layout.SetRecordID(writable, new_id);
      continue;
    }
    throw EDatabaseError(
        "TEasyDataSet.InternalPost - key violation.\r\nTable name = " + Quoted(table_name_) + "." +
        "\r\n" + "Unique index name = " + Quoted(h.IndexName) + ".");
  }
}

void TEasyDataset::WriteBlobs(const TRecordBuffer& buf, int32_t phys, bool inserting) {
  for (size_t i = 0; i < storage_field_.size(); ++i) {
    const int32_t f = storage_field_[i];
    if (f < 0 || !IsBLOBType(Fields(static_cast<int>(i)).DataType())) continue;
    // On edit only changed BLOBs are written; a deferred one was never loaded and keeps its stored
    // value.
    if (!inserting && buf.modified[i] == 0) continue;
    if (buf.blob_deferred[i] != 0) continue;
    const TETblValue& value = buf.values[i];
    // A null or empty value deletes the stored BLOB on edit; on insert there is nothing to delete.
    if (value.IsNull() || value.Data().empty()) {
      if (!inserting) manager_->DeleteBLOBValue(f, phys);
      continue;
    }
    manager_->WriteBLOBValue(value.Data(), f, phys);
  }
}

bool TEasyDataset::PassesConditions(int32_t /*phys*/) {
  // True only when nothing narrows the list, so visible_ is exactly the current index order and
  // posts and deletes can patch it in place.
  return !MasterLinkActive() && !range_active_ && skip_ == 0 && limit_ < 0 && !record_condition_ &&
         distinct_fields_.empty() && !(Filtered() && !IsBlankFilter(Filter()));
}

int TEasyDataset::InternalPost(TRecordBuffer& buf, bool inserting) {
  // Returns the posted record's visible position.
  if (manager_ == nullptr)
    throw std::runtime_error("Error in TEasyDataSet.InternalPost - table is not open.");
  if (ReadOnly())
    throw std::runtime_error("Error in TEasyDataSet.InternalPost - table is read only.");
  TEasyDatasetLock lock(*this);
  EnsureList();
  const TRecordLayout& layout = manager_->Layout();
  const int id_field = FieldIndexOfStored(kRecordIdField);
  std::vector<uint8_t> record;
  int32_t phys = -1;
  int32_t id = 0;
  if (inserting) {
    id = manager_->Header().LastAutoInc + 1;
    // An insert uses an ID given in the record-ID field, else the next auto-increment value.
    if (id_field >= 0 && !buf.values[static_cast<size_t>(id_field)].IsNull()) {
      TETblValue v = buf.values[static_cast<size_t>(id_field)];
      if (v.Type() != kFtInteger) v.Convert(kFtInteger);
      id = v.AsInteger();
    }
    record = manager_->NewRecordBuffer(id);
  } else {
    if (!buf.bookmark)
      throw std::runtime_error("Error in TEasyDataSet.InternalPost - 0 pointer to buffer.");
    phys = PhysOfRecordID(*buf.bookmark);
    if (phys < 0) {
      throw std::runtime_error(
          "TEasyDataSet.SetTablePositionByPhysRecNo - record not found, physRecNo = -1, result = "
          "-1, recCount = " +
          std::to_string(manager_->RecordCount()));
    }
    const std::span<const uint8_t> stored = manager_->GetRecordPtr(phys);
    record.assign(stored.begin(), stored.end());
    id = *buf.bookmark;
    // An edit changes the record ID only when its field was modified to a non-null value.
    if (id_field >= 0 && buf.modified[static_cast<size_t>(id_field)] != 0 &&
        !buf.values[static_cast<size_t>(id_field)].IsNull()) {
      TETblValue v = buf.values[static_cast<size_t>(id_field)];
      if (v.Type() != kFtInteger) v.Convert(kFtInteger);
      id = v.AsInteger();
      layout.SetRecordID(record, id);
    }
  }
  for (size_t i = 0; i < storage_field_.size(); ++i) {
    const int32_t f = storage_field_[i];
    // The record ID was handled above, so its field is skipped.
    if (f < 0) continue;
    if (!inserting && buf.modified[i] == 0) continue;
    const TETblValue& value = buf.values[i];
    if (IsBLOBType(Fields(static_cast<int>(i)).DataType())) {
      if (buf.blob_deferred[i] != 0) continue;
      // For BLOBs only the null flag goes into the record; WriteBlobs stores the contents.
      layout.SetFieldNull(record, f, value.IsNull() || value.Data().empty());
      continue;
    }
    layout.WriteField(record, f, value);
  }
  int32_t final_id = id;
  // CheckUnique may give an inserted record a new ID inside `record`.
  CheckUnique(record, id, inserting ? -1 : phys, final_id, record);
  const bool simple = PassesConditions(-1);
  // Auto flush stays off while the record is written, so a failing flush cannot interrupt the
  // change itself.
  manager_->SetAutoFlush(false);
  int32_t index_pos = -1;
  // On edit in the simple case this becomes the record's visible position before it moves.
  int old_pos = -1;
  // Every record of the index is visible: the record's index position is its position.
  if (!inserting && simple) old_pos = manager_->Indexes().RecordPosition(index_no_, phys);
  try {
    if (inserting) {
      index_pos = manager_->AddRecord(record, index_no_);
      // An added record becomes the last physical record, so its BLOBs are written after
      // AddRecord; on edit they are written before UpdateRecord.
      phys = manager_->RecordCount() - 1;
      WriteBlobs(buf, phys, true);
    } else {
      WriteBlobs(buf, phys, false);
      index_pos = manager_->UpdateRecord(record, index_no_, phys);
    }
  } catch (...) {
    list_stale_ = true;
    try {
      manager_->SetAutoFlush(true);
    } catch (...) {
      // The change stays pending; its failure is not this one's.
    }
    throw;
  }
  // The record is posted now: a flush that fails leaves it pending, and Post raises that
  // once the dataset stands on it.
  RestoreAutoFlush();
  // In the simple case visible_ is patched to the record's new index position: [5, 2, 9] with phys
  // 10 inserted at 1 gives [5, 10, 2, 9].
  if (simple && index_pos >= 0 && index_pos <= static_cast<int32_t>(visible_.size())) {
    // Every record of the index is visible: move the single entry.
    if (inserting) {
      visible_.insert(visible_.begin() + index_pos, phys);
    } else if (old_pos >= 0) {
      // An edit removes the old entry and inserts at the new position, clamped to the list's end.
      visible_.erase(visible_.begin() + old_pos);
      visible_.insert(
          visible_.begin() + std::min<int32_t>(index_pos, static_cast<int32_t>(visible_.size())),
          phys);
    } else {
      list_stale_ = true;
    }
    positions_stale_ = true;
    list_counter_ = manager_->Header().ChangeCounter;
    // If the entry at the index position is the record, that is its visible position; otherwise
    // the position map is rebuilt and asked.
    if (!list_stale_ && visible_[static_cast<size_t>(index_pos)] == phys) {
      return static_cast<int>(index_pos);
    }
  } else {
    list_stale_ = true;
  }
  EnsurePositions();
  return position_of_[static_cast<size_t>(phys)];
}

void TEasyDataset::InternalDelete(int pos) {
  if (manager_ == nullptr)
    throw std::runtime_error("Error in TEasyDataSet.InternalDelete - table is not open.");
  if (ReadOnly())
    throw std::runtime_error("Error in TEasyDataSet.InternalDelete - table is read only.");
  TEasyDatasetLock lock(*this);
  EnsureList();
  // An empty list or table raises before any change.
  if (visible_.empty() || manager_->RecordCount() == 0) {
    throw std::runtime_error("Error in TEasyDataSet.InternalDelete - no records in table.");
  }
  const int32_t phys = visible_.at(static_cast<size_t>(pos));
  // Deleting moves the last physical record into the freed slot, so the index position of the last
  // record is taken before deleting.
  const int32_t last = manager_->RecordCount() - 1;
  const bool simple = PassesConditions(-1);
  // Every record of the index is visible: the record's index position is its position.
  const int32_t last_pos =
      simple && last != phys ? manager_->Indexes().RecordPosition(index_no_, last) : -1;
  // As in InternalPost: the deletion is made before its flush may fail.
  manager_->SetAutoFlush(false);
  try {
    manager_->aaDeleteRecord(index_no_, phys);
  } catch (...) {
    list_stale_ = true;
    try {
      manager_->SetAutoFlush(true);
    } catch (...) {
      // The change stays pending; its failure is not this one's.
    }
    throw;
  }
  // A narrowed list is rebuilt on the next access instead of patched.
  if (!simple) {
    list_stale_ = true;
    RestoreAutoFlush();
    return;
  }
  // Records 0-3 shown as [3, 0, 2, 1]: deleting position 1 (phys 0) with last record 3 at position
  // 0 gives [3, 2, 1], then the moved record's entry becomes 0, giving [0, 2, 1].
  visible_.erase(visible_.begin() + pos);
  if (last_pos >= 0) {
    // The last record moved into the freed slot.
    visible_[static_cast<size_t>(last_pos > pos ? last_pos - 1 : last_pos)] = phys;
  }
  positions_stale_ = true;
  list_counter_ = manager_->Header().ChangeCounter;
  RestoreAutoFlush();
}

void TEasyDataset::RestoreAutoFlush() {
  try {
    manager_->SetAutoFlush(true);
  } catch (...) {
    // Only the first failure is kept; later ones are dropped while one is pending.
    if (!store_error_) store_error_ = std::current_exception();
  }
}

// ---- Locate ----

int TEasyDataset::InternalLocate(const std::vector<int>& fields,
                                 const std::vector<TETblValue>& values, uint32_t options) {
  // For each searched field that leads an index (string fields only with the matching case mode),
  // the run of equal keys is measured and the narrowest kept; a run of at most a twentieth of the
  // visible list ends the search early. Without a usable index the base search runs.
  TEasyDatasetLock lock(*this);
  EnsurePositions();
  if (visible_.empty()) return -1;
  const bool partial = (options & loPartialKey) != 0;
  const bool ignore_case = (options & loCaseInsensitive) != 0;
  TIndexList& list = manager_->Indexes();
  const TTableHeaders& headers = manager_->Headers();

  // The searched field with the fewest index matches.
  int best_field = -1;
  int32_t best_index = -1, best_lo = 0, best_hi = 0;
  // Example: 1000 visible records make 50 enough.
  const int32_t enough = static_cast<int32_t>(visible_.size()) / 20;
  for (size_t k = 0; k < fields.size(); ++k) {
    const int32_t f = StoredFieldNo(fields[k]);
    if (f == -2) continue;
    const TFieldType type =
        f == kRecordIdField ? kFtInteger : headers.fields[static_cast<size_t>(f)].FieldType;
    if (!IsIndexableType(type) && f != kRecordIdField) continue;
    const bool text = IsStringType(type);
    int32_t index_no = -1;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const IndexHeaderType& h = list.Header(i);
      if (h.KeyFieldCount < 1 || h.KeyFields[0] != f) continue;
      if (text && h.IgnoresCase(0) != ignore_case) continue;
      index_no = i;
      break;
    }
    if (index_no < 0) continue;
    TIndexKey key;
    if (!MakeKey(index_no, {values[k]}, key)) continue;
    // Partial matching applies to string keys only.
    const bool use_partial = partial && text;
    const int32_t lo = LowerBound(index_no, key, 1, use_partial);
    const int32_t hi = UpperBound(index_no, key, 1, use_partial);
    if (best_field < 0 || hi - lo < best_hi - best_lo) {
      best_field = static_cast<int>(k);
      best_index = index_no;
      best_lo = lo;
      best_hi = hi;
    }
    if (hi - lo <= enough) break;
  }
  if (best_field < 0) return TDataSet::InternalLocate(fields, values, options);

  // Candidates are checked against every searched field by reading stored values, BLOBs included.
  auto matches = [&](int32_t phys) {
    const std::span<const uint8_t> record = manager_->GetRecordPtr(phys);
    for (size_t k = 0; k < fields.size(); ++k) {
      const int32_t f = StoredFieldNo(fields[k]);
      TETblValue stored;
      if (f == -2) return false;
      if (f >= 0 && IsBLOBType(Fields(fields[k]).DataType())) {
        std::vector<uint8_t> bytes;
        manager_->ReadBLOBValue(bytes, f, phys);
        const bool empty = bytes.empty();
        stored.SetRaw(Fields(fields[k]).DataType(), std::move(bytes), empty);
      } else {
        stored = ReadStoredField(record, fields[k]);
      }
      const bool text = IsTextType(stored.Type());
      if (Compare(stored, values[k], partial && text, ignore_case && text) != kCmpEqual)
        return false;
    }
    return true;
  };
  const TaaIntArray& arr = list.Array(best_index);
  int best = -1;
  for (int32_t p = best_lo; p < best_hi; ++p) {
    const int32_t phys = arr[static_cast<size_t>(p)];
    const int32_t pos = position_of_[static_cast<size_t>(phys)];
    // Hidden records are skipped, as are candidates not before the best so far, so the result is
    // the lowest matching visible position, -1 when none.
    if (pos < 0 || (best >= 0 && pos >= best)) continue;
    if (matches(phys)) best = pos;
  }
  return best;
}

// ---- ranges ----

void TEasyDataset::ApplyRange() {
  // Captures the leading key values from the start and end key buffers, stopping at the first key
  // field not set: with index Name;City and only Name set, the range uses one value. A buffer with
  // another field count gives no bound.
  CheckBrowseMode();
  const std::vector<int> keys = InternalKeyFields();
  auto capture = [&](int which) {
    std::vector<TETblValue> values;
    const TRecordBuffer& buf = KeyBufferAt(which);
    if (buf.values.size() != static_cast<size_t>(FieldCount())) return values;
    for (int field : keys) {
      if (buf.modified[static_cast<size_t>(field)] == 0) break;
      values.push_back(buf.values[static_cast<size_t>(field)]);
    }
    return values;
  };
  range_start_ = capture(kRangeStartKey);
  range_end_ = capture(kRangeEndKey);
  range_start_exclusive_ = key_exclusive_[kRangeStartKey];
  range_end_exclusive_ = key_exclusive_[kRangeEndKey];
  range_active_ = true;
  list_stale_ = true;
  First();
}

void TEasyDataset::CancelRange() {
  CheckBrowseMode();
  range_active_ = false;
  list_stale_ = true;
  First();
}

void TEasyDataset::SetRange(const std::vector<TETblValue>& start,
                            const std::vector<TETblValue>& end) {
  // Both bounds are inclusive here.
  CheckBrowseMode();
  range_start_ = start;
  range_end_ = end;
  range_start_exclusive_ = range_end_exclusive_ = false;
  range_active_ = true;
  list_stale_ = true;
  First();
}

// ---- find with the filter ----

bool TEasyDataset::Find(bool forward, bool from_end) {
  // Moves to the next visible record matching the filter text, from the current one or from an
  // end, without filtering the list; returns false and stays put when none matches.
  if (manager_ == nullptr) RaiseClosed("GetRecord");
  CheckBrowseMode();
  std::vector<uint8_t> match;
  const int count = RecordCount();
  const int current = RecNo() - 1;
  // With BDE-like filtering on an unfiltered dataset no match set is built, so every record
  // passes.
  const bool plain = bde_like_filter_ && !Filtered();
  if (!plain && !IsBlankFilter(Filter())) {
    TEasyDatasetLock lock(*this);
    // Exact comparisons unless the text ends in "*" before its closing quote.
    PrepareFilter(find_parser_, find_text_, find_bound_options_, Filter(),
                  FindFilterOptions(Filter(), FilterOptions()));
    match = EvaluateFilter(find_parser_);
  }
  auto passes = [&](int pos) {
    return match.empty() || match[static_cast<size_t>(PhysRecNoAt(pos))] != 0;
  };
  int pos = -1;
  if (forward) {
    for (int p = from_end ? 0 : current + 1; p < count; ++p) {
      if (passes(p)) {
        pos = p;
        break;
      }
    }
  } else {
    for (int p = from_end ? count - 1 : current - 1; p >= 0; --p) {
      if (passes(p)) {
        pos = p;
        break;
      }
    }
  }
  if (pos < 0) return false;
  // RecNo is 1-based and set only when the position moves.
  if (pos != current) SetRecNo(pos + 1);
  return true;
}

bool TEasyDataset::FindFirst() {
  return Find(true, true);
}

bool TEasyDataset::FindLast() {
  return Find(false, true);
}

bool TEasyDataset::FindNext() {
  return Find(true, false);
}

bool TEasyDataset::FindPrior() {
  return Find(false, false);
}

}  // namespace hv
