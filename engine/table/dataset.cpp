/*
 * Implements the dataset cursor: it keeps the current record in current_, a saved copy during
 * insert and key buffers for SetKey, runs the browse/edit/insert/set-key state machine and calls
 * Internal* hooks for storage work such as fetching, posting, deleting and restricting to a
 * master. Public operations take TEngineLock, check the state, fire Before/After events and report
 * changes to attached data sources through NotifyLinks, which holds back view notices while
 * controls are disabled. Positions are 0-based indexes into the storage's visible list, and an
 * OnFilterRecord callback may hide more rows, so navigation steps through NextAccepted.
 * buffer_generation_ grows whenever current_ is replaced, so blob streams opened on an older
 * buffer store nothing. Master-detail following runs through TMasterLink, which calls
 * MasterChanged when the master moves or changes.
 */
#include "engine/table/dataset.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/table/engine_lock.h"
#include "engine/table/table_exception.h"

namespace hv {

namespace {

using S = TDataSetState;

// Two nulls match whatever their types and a null never matches a non-null; otherwise type and raw
// bytes must both be equal, so the same number held in two different types counts as different.
bool SameValue(const TETblValue& a, const TETblValue& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
  if (a.Type() != b.Type()) return false;
  auto x = a.Data();
  auto y = b.Data();
  return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

// Restores a temporary state (calculate, filter) and buffer when it goes out of scope.
class TTempStateGuard {
 public:
  // Because ActiveBuffer returns temp_buffer_ first, field reads and writes inside the callback go
  // to the temporary buffer; the destructor restores state and buffer even when the callback
  // throws.
  TTempStateGuard(TDataSetState& state, TRecordBuffer*& buffer, TDataSetState temp_state,
                  TRecordBuffer* temp_buffer)
      : state_(state), buffer_(buffer), old_state_(state), old_buffer_(buffer) {
    state_ = temp_state;
    buffer_ = temp_buffer;
  }
  ~TTempStateGuard() {
    state_ = old_state_;
    buffer_ = old_buffer_;
  }
  TTempStateGuard(const TTempStateGuard&) = delete;
  TTempStateGuard& operator=(const TTempStateGuard&) = delete;

 private:
  TDataSetState& state_;
  TRecordBuffer*& buffer_;
  TDataSetState old_state_;
  TRecordBuffer* old_buffer_;
};

}  // namespace

void TRecordBuffer::Reset(int field_count) {
  // Values keep their buffers: a buffer reused for the same field of the next record
  // saves an allocation per text and BLOB value.
  values.resize(static_cast<size_t>(field_count));
  for (TETblValue& value : values) value.Recycle();
  // With modified and blob_deferred zeroed and the bookmark cleared, Reset(0) leaves a buffer with
  // no values, which ActiveBuffer treats as no current record.
  modified.assign(static_cast<size_t>(field_count), 0);
  blob_deferred.assign(static_cast<size_t>(field_count), 0);
  bookmark.reset();
}

// The detail side of a master-detail link: follows the master's data source.
class TDataSet::TMasterLink : public TDataLink {
 public:
  explicit TMasterLink(TDataSet& detail) : detail_(detail) {}
  void ActiveChanged() override { detail_.MasterChanged(); }
  void DataSetScrolled(int) override { detail_.MasterChanged(); }
  void DataSetChanged() override { detail_.MasterChanged(); }
  // A whole-record change makes the detail re-check at once; a single field only when it is one of
  // master_fields_. MasterChanged compares values itself, so an extra call costs a comparison but
  // no refetch.
  void RecordChanged(TField* field) override {
    if (field == nullptr) {
      detail_.MasterChanged();
      return;
    }
    for (const std::string& name : SplitFieldNames(detail_.master_fields_)) {
      if (SameName(name, field->FieldName())) {
        detail_.MasterChanged();
        return;
      }
    }
  }
  void CheckBrowseMode() override {
    // The detail posts or cancels its own edit before the master moves or posts.
    if (detail_.Active()) detail_.CheckBrowseMode();
  }
  // Returning true keeps the detail receiving notices during the master's DisableControls, so it
  // follows the master through a batch.
  bool FollowsWhileDisabled() const override { return true; }

  // The link state and master key values the detail was last restricted to; MasterChanged compares
  // against them to skip needless refetches.
  bool last_active = false;
  std::vector<TETblValue> last_values;

 private:
  TDataSet& detail_;
};

// master_link_ is created here and not replaced, so MasterSource and the other master methods
// dereference it without checks.
TDataSet::TDataSet(std::string name)
    : name_(std::move(name)), master_link_(std::make_unique<TMasterLink>(*this)) {}

TDataSet::~TDataSet() {
  // The derived class has closed the storage; detach everything that points here.
  master_link_->SetDataSource(nullptr);
  // Attached sources lose their dataset pointer; their own links stay attached to them.
  for (TDataSource* source : sources_) source->dataset_ = nullptr;
  sources_.clear();
}

// ---- errors and helpers ----

void TDataSet::RaiseCoded(int code, std::initializer_list<TTblArg> args) const {
  throw ETblException(code, args, name_);
}

static std::string Prefixed(const std::string& name, const std::string& text) {
  // An empty name gives the bare text; a name such as orders gives "orders: " followed by the
  // text.
  return name.empty() ? text : name + ": " + text;
}

void TDataSet::CheckActive() const {
  if (!Active()) {
    throw std::runtime_error(Prefixed(name_, "Cannot perform this operation on a closed dataset"));
  }
}

void TDataSet::CheckActive(std::string_view operation) const {
  if (!Active()) RaiseClosed(operation);
}

void TDataSet::RaiseClosed(std::string_view /*operation*/) const {
  throw std::runtime_error(Prefixed(name_, "Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) {
    throw std::runtime_error(Prefixed(name_, "Cannot modify a read-only dataset"));
  }
}

bool TDataSet::CanModify() const {
  return !read_only_;
}

bool TDataSet::Editing() const {
  return state_ == S::dsEdit || state_ == S::dsInsert;
}

void TDataSet::SetReadOnly(bool read_only) {
  // A change of mode closes the dataset first, so the caller must open it again; the same value
  // leaves it open.
  TEngineLock hold;
  if (read_only == read_only_) return;
  Close();
  read_only_ = read_only;
}

void TDataSet::Fire(const TDataSetNotifyEvent& event) {
  if (event) event(*this);
}

void TDataSet::SetState(TDataSetState state) {
  // Repeating the current state sends nothing, so links only see real transitions.
  if (state == state_) return;
  state_ = state;
  NotifyLinks(TEvent::kState);
}

void TDataSet::NotifyLinks(TEvent event, int distance, TField* field) {
  bool held = false;
  // The pending flags set here are read by EnableControls; activation gets its own flag because
  // EnableControls sends it in preference to a plain change.
  if (disable_count_ > 0) {
    switch (event) {
      case TEvent::kActive:
        pending_active_ = true;
        held = true;
        break;
      case TEvent::kScrolled:
      case TEvent::kChanged:
      case TEvent::kRecord:
      case TEvent::kState:
        pending_change_ = true;
        held = true;
        break;
      default:
        break;
    }
  }
  using N = TDataSource::TNotice;
  N notice = N::kActive;
  switch (event) {
    case TEvent::kActive:
      notice = N::kActive;
      break;
    case TEvent::kScrolled:
      notice = N::kScrolled;
      break;
    case TEvent::kChanged:
      notice = N::kChanged;
      break;
    case TEvent::kRecord:
      notice = N::kRecord;
      break;
    case TEvent::kState:
      notice = N::kState;
      break;
    case TEvent::kUpdateData:
      notice = N::kUpdateData;
      break;
    case TEvent::kCheckBrowse:
      notice = N::kCheckBrowse;
      break;
  }
  // Walks a snapshot and skips sources detached by an earlier source's callbacks.
  std::vector<TDataSource*> sources = sources_;
  for (TDataSource* source : sources) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) continue;
    source->Notify(notice, distance, field, held);
  }
}

void TDataSet::AddDataSource(TDataSource* source) {
  sources_.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void TDataSet::DisableControls() {
  // Calls nest: each needs a matching EnableControls, and only the last one sends the summary
  // notice.
  ++disable_count_;
}

void TDataSet::EnableControls() {
  TEngineLock hold;
  // Surplus calls at zero are ignored instead of driving the count negative.
  if (disable_count_ == 0) return;
  if (--disable_count_ > 0) return;
  bool active = pending_active_;
  bool change = pending_change_;
  // The flags are cleared before notifying; if a batch both reopened the dataset and scrolled it,
  // only ActiveChanged is sent.
  pending_active_ = pending_change_ = false;
  if (active) {
    NotifyLinks(TEvent::kActive);
  } else if (change) {
    NotifyLinks(TEvent::kChanged);
  }
}

// ---- fields ----

void TDataSet::CreateFields() {
  // Data fields take indexes in field_defs_ order and calculated fields follow, e.g. three defs
  // and two calculated fields give 0 to 2 and 3 to 4; RunCalcFields relies on calculated fields
  // starting at field_defs_.Count().
  fields_.clear();
  int index = 0;
  for (const TFieldDef& def : field_defs_) {
    auto field =
        std::make_unique<TField>(*this, index++, def.Name, def.Type, def.Size, TFieldKind::fkData);
    field->SetRequired(def.Required);
    fields_.push_back(std::move(field));
  }
  for (const TCalcFieldDef& def : calc_defs_) {
    // A calculated field named like a data field throws with fields_ partly built; Open's catch
    // then destroys the list.
    if (field_defs_.IndexOf(def.name) >= 0) {
      throw std::invalid_argument(Prefixed(name_, "Duplicate field name '" + def.name + "'"));
    }
    fields_.push_back(std::make_unique<TField>(*this, index++, def.name, def.type, def.size,
                                               TFieldKind::fkCalculated));
  }
}

void TDataSet::DestroyFields() {
  fields_.clear();
}

TField* TDataSet::FindField(std::string_view name) const {
  // Linear scan with SameName; the first match wins and nullptr means no such field.
  for (const auto& field : fields_) {
    if (SameName(field->FieldName(), name)) return field.get();
  }
  return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (field == nullptr) {
    throw std::runtime_error(Prefixed(name_, "Field '" + std::string(name) + "' not found"));
  }
  return *field;
}

void TDataSet::AddCalculatedField(std::string_view name, TFieldType type, int32_t size) {
  // Calculated fields are only declared while closed and become TField objects at the next Open
  // through CreateFields.
  if (Active()) {
    throw std::runtime_error(Prefixed(name_, "Cannot perform this operation on an open dataset"));
  }
  calc_defs_.push_back({std::string(name), type, size});
}

TRecordBuffer* TDataSet::ActiveBuffer() {
  // Order of precedence: the temporary calc or filter buffer, then the selected key buffer in
  // set-key state, then current_. A closed dataset, or current_ reset to no values, yields
  // nullptr, which readers turn into a typed null.
  if (temp_buffer_ != nullptr) return temp_buffer_;
  if (state_ == S::dsSetKey) return &key_buffers_[static_cast<size_t>(key_index_)];
  if (!Active()) return nullptr;
  if (current_.values.size() != fields_.size()) return nullptr;
  return &current_;
}

const TRecordBuffer* TDataSet::ActiveBuffer() const {
  return const_cast<TDataSet*>(this)->ActiveBuffer();
}

TETblValue TDataSet::GetFieldValue(int field_index) {
  TEngineLock hold;
  const TField& field = *fields_.at(field_index);
  TRecordBuffer* buf = ActiveBuffer();
  TETblValue result;
  if (buf == nullptr) {
    result.SetNull(field.DataType());
    return result;
  }
  size_t i = static_cast<size_t>(field_index);
  // A deferred BLOB is loaded on first read and kept in the buffer, so later reads do not load it
  // again.
  if (buf->blob_deferred[i] != 0) {
    buf->values[i] = InternalLoadBlob(*buf, field_index);
    buf->blob_deferred[i] = 0;
  }
  result = buf->values[i];
  // A value the storage left untyped gets the field's type, so callers see a typed null.
  if (result.IsNull() && result.Type() == kFtUnknown) result.SetNull(field.DataType());
  return result;
}

void TDataSet::SetFieldValue(int field_index, TETblValue value) {
  TEngineLock hold;
  TField& field = *fields_.at(field_index);
  // Edit and insert allow any field, the key and filter buffers allow writes, and the calc
  // callback may write only calculated fields.
  bool writable = Editing() || state_ == S::dsSetKey || state_ == S::dsFilter ||
                  (state_ == S::dsCalcFields && field.FieldKind() == TFieldKind::fkCalculated);
  if (!writable) RaiseCoded(1085);
  if (field.FieldKind() == TFieldKind::fkCalculated && state_ != S::dsCalcFields) {
    throw std::runtime_error(
        Prefixed(name_, "Field '" + field.FieldName() + "' cannot be modified"));
  }
  // Read-only fields may still take search values in set-key state.
  if (field.ReadOnly() && state_ != S::dsSetKey) {
    throw std::runtime_error(
        Prefixed(name_, "Field '" + field.FieldName() + "' cannot be modified"));
  }
  if (state_ == S::dsSetKey) {
    // When the storage names key fields, only those may be set in set-key state; an empty list
    // allows every field.
    std::vector<int> keys = InternalKeyFields();
    if (!keys.empty() && std::find(keys.begin(), keys.end(), field_index) == keys.end()) {
      RaiseCoded(1086, {field.FieldName()});
    }
  }
  // A null is retyped, any other value converted to the field type before validation and storing.
  if (value.IsNull()) {
    value.SetNull(field.DataType());
  } else if (value.Type() != field.DataType()) {
    value.Convert(field.DataType());
  }
  InternalValidateWrite(field, value);
  TRecordBuffer* buf = ActiveBuffer();
  if (buf == nullptr) RaiseCoded(1085);
  size_t i = static_cast<size_t>(field_index);
  buf->values[i] = std::move(value);
  // A written value replaces any deferred BLOB, so a later read does not load over it.
  buf->blob_deferred[i] = 0;
  buf->modified[i] = 1;
  // Only writes to the real edit buffer mark the record modified and notify links; writes into
  // key, filter or calc buffers do neither, so CheckBrowseMode does not post them.
  if (Editing() && temp_buffer_ == nullptr) {
    modified_ = true;
    NotifyLinks(TEvent::kRecord, 0, &field);
  }
}

void TDataSet::StoreBlobBytes(int field_index, std::vector<uint8_t> bytes, uint64_t generation) {
  TEngineLock hold;
  // Bytes from a stream made for an earlier buffer, or arriving after the edit ended, are dropped
  // without error.
  if (generation != buffer_generation_ || !Editing()) return;
  TField& field = *fields_.at(field_index);
  TETblValue value;
  const bool empty = bytes.empty();
  value.SetRaw(field.DataType(), std::move(bytes), empty);
  size_t i = static_cast<size_t>(field_index);
  current_.values[i] = std::move(value);
  current_.blob_deferred[i] = 0;
  current_.modified[i] = 1;
  modified_ = true;
  NotifyLinks(TEvent::kRecord, 0, &field);
}

std::unique_ptr<TBlobStream> TDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  TEngineLock hold;
  CheckActive();
  // A field of another dataset is refused, since its index would address this dataset's buffer.
  if (&field.DataSet() != this) {
    throw std::invalid_argument(Prefixed(name_, "Field belongs to another dataset"));
  }
  // Writing streams need a modifiable dataset in edit or insert state; reading streams work in any
  // open state.
  if (mode != TBlobStreamMode::bmRead) {
    CheckCanModify();
    if (!Editing()) RaiseCoded(1085);
  }
  std::vector<uint8_t> initial;
  // bmWrite starts empty; the other modes start with the field's bytes, loading a deferred BLOB
  // through GetFieldValue.
  if (mode != TBlobStreamMode::bmWrite) {
    TETblValue value = GetFieldValue(field.Index());
    if (!value.IsNull()) initial.assign(value.Data().begin(), value.Data().end());
  }
  // The captured generation lets StoreBlobBytes recognise a stream opened on an older record.
  return std::make_unique<TBlobStream>(*this, field.Index(), mode, std::move(initial),
                                       buffer_generation_);
}

// ---- record reading ----

void TDataSet::RunCalcFields(TRecordBuffer& buf) {
  // Each calculated slot is nulled before the callback, so a recycled buffer never carries
  // calculated values over from the previous row, even without OnCalcFields.
  if (calc_defs_.empty()) return;
  for (size_t i = field_defs_.Count(); i < fields_.size(); ++i) {
    buf.values[i].SetNull(fields_[i]->DataType());
  }
  if (!OnCalcFields) return;
  // The guard makes buf the active buffer in dsCalcFields, so the callback reads and writes the
  // record being fetched.
  TTempStateGuard guard(state_, temp_buffer_, S::dsCalcFields, &buf);
  OnCalcFields(*this);
}

void TDataSet::FetchInto(int pos, TRecordBuffer& buf) {
  // The buffer is sized for data plus calculated fields before the storage fills it; the resize
  // below covers storage that leaves another count.
  buf.Reset(FieldCount());
  InternalFetch(pos, buf);
  if (buf.values.size() != fields_.size()) buf.values.resize(fields_.size());
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (buf.values[i].IsNull() && buf.values[i].Type() == kFtUnknown) {
      buf.values[i].SetNull(fields_[i]->DataType());
    }
  }
  RunCalcFields(buf);
}

void TDataSet::FetchCurrent(int pos) {
  // current_ becomes the unmodified record at pos, and the generation bump invalidates blob
  // streams opened on the previous record.
  FetchInto(pos, current_);
  pos_ = pos;
  modified_ = false;
  ++buffer_generation_;
}

TETblValue TDataSet::InternalReadField(int pos, int field_index) {
  // Fetches the whole row into a scratch buffer, calculated fields included, to return one value;
  // InternalLocate calls it once per row and key field.
  TRecordBuffer buf;
  FetchInto(pos, buf);
  size_t i = static_cast<size_t>(field_index);
  if (buf.blob_deferred[i] != 0) return InternalLoadBlob(buf, field_index);
  return buf.values[i];
}

TETblValue TDataSet::InternalLoadBlob(const TRecordBuffer& buf, int field_index) {
  // This loader returns the value already held in the buffer.
  return buf.values.at(static_cast<size_t>(field_index));
}

int TDataSet::Resync() {
  // Brings pos_ in line with the storage after outside changes and returns the record count. While
  // inserting, current_ is the new record with no bookmark, so the bookmark saved in saved_ is
  // followed. If the record is still at pos_ nothing changes, if it moved pos_ follows it, and if
  // it is gone pos_ is clamped: pos_ 5 with 3 records left becomes 2.
  int count = InternalRecordCount();
  const TBookmark& bookmark = state_ == S::dsInsert ? saved_.bookmark : current_.bookmark;
  if (pos_ >= 0 && bookmark) {
    if (pos_ < count && InternalBookmarkAt(pos_) == *bookmark) return count;
    int found = InternalPositionOf(*bookmark);
    if (found >= 0) {
      pos_ = found;
      return count;
    }
    // The record is gone (deleted elsewhere or no longer visible): keep the position.
    pos_ = std::min(pos_, count - 1);
    // Only a browsing cursor is refetched, so an edit buffer is not overwritten.
    if (state_ == S::dsBrowse) {
      if (pos_ >= 0) {
        FetchCurrent(pos_);
      } else {
        current_.Reset(FieldCount());
        current_.values.clear();
        eof_ = bof_ = true;
      }
    }
    return count;
  }
  // Without a bookmark only clamping happens; an empty list gives pos_ -1.
  if (pos_ >= count) pos_ = count - 1;
  return count;
}

bool TDataSet::AcceptedByFilter(int pos) {
  // accept starts true, so a callback that leaves it untouched keeps the row; with no filter or
  // callback every row passes.
  if (!filtered_ || !OnFilterRecord) return true;
  TRecordBuffer buf;
  FetchInto(pos, buf);
  TTempStateGuard guard(state_, temp_buffer_, S::dsFilter, &buf);
  bool accept = true;
  OnFilterRecord(*this, accept);
  return accept;
}

int TDataSet::NextAccepted(int pos, int step) {
  // Scans from pos inclusive in direction step and returns -1 on running off either end; with 5
  // rows, pos 4 and step 1 checks only row 4.
  int count = InternalRecordCount();
  for (; pos >= 0 && pos < count; pos += step) {
    if (AcceptedByFilter(pos)) return pos;
  }
  return -1;
}

void TDataSet::MoveTo(int pos, bool eof, bool bof) {
  // A negative pos empties current_, so ActiveBuffer reports no record. The scroll notice goes out
  // only if position or bookmark changed; distance is new minus old, e.g. 3 to 5 gives 2 and from
  // 2 to no record gives -3.
  int old = pos_;
  TBookmark old_bookmark = current_.bookmark;
  if (pos >= 0) {
    FetchCurrent(pos);
  } else {
    current_.Reset(0);
    pos_ = -1;
    ++buffer_generation_;
  }
  eof_ = eof;
  bof_ = bof;
  if (pos_ != old || current_.bookmark != old_bookmark) {
    NotifyLinks(TEvent::kScrolled, pos_ - old);
  }
}

// ---- open and close ----

void TDataSet::Open() {
  // An exception from BeforeOpen leaves the storage closed; one after InternalOpen resets the
  // state, destroys fields, closes the storage and is rethrown, so no half-open dataset remains
  // and links are told only on success.
  TEngineLock hold;
  if (Active()) return;
  Fire(BeforeOpen);
  InternalOpen();
  try {
    CreateFields();
    state_ = S::dsBrowse;
    modified_ = false;
    current_.Reset(0);
    saved_.Reset(0);
    pos_ = -1;
    // The master state is recorded and the storage restricted before the first fetch, so the first
    // record shown already belongs to the master.
    master_link_->last_active = MasterLinkActive();
    master_link_->last_values = MasterValues();
    if (master_link_->last_active) InternalMasterChanged();
    int first = NextAccepted(0, 1);
    if (first >= 0) FetchCurrent(first);
    eof_ = first < 0;
    bof_ = true;
  } catch (...) {
    state_ = S::dsInactive;
    DestroyFields();
    InternalClose();
    throw;
  }
  NotifyLinks(TEvent::kActive);
  Fire(AfterOpen);
  // AfterScroll fires only when a record became current.
  if (pos_ >= 0) Fire(AfterScroll);
}

void TDataSet::Close() {
  TEngineLock hold;
  if (!Active()) return;
  // An exception from BeforeClose stops the close, since nothing has changed yet.
  Fire(BeforeClose);
  state_ = S::dsInactive;
  InternalClose();
  DestroyFields();
  current_.Reset(0);
  saved_.Reset(0);
  for (TRecordBuffer& key : key_buffers_) key.Reset(0);
  pos_ = -1;
  eof_ = bof_ = true;
  modified_ = false;
  // The bump invalidates any blob stream still open on the last record.
  ++buffer_generation_;
  NotifyLinks(TEvent::kActive);
  Fire(AfterClose);
}

// ---- navigation ----

void TDataSet::First() {
  TEngineLock hold;
  CheckActive("GetRecord");
  // Pending edits are posted or cancelled before the cursor moves.
  CheckBrowseMode();
  Fire(BeforeScroll);
  Resync();
  int pos = NextAccepted(0, 1);
  // bof_ is set in every case; eof_ only when no row is accepted.
  MoveTo(pos, pos < 0, true);
  Fire(AfterScroll);
}

void TDataSet::Last() {
  TEngineLock hold;
  CheckActive("GetRecord");
  CheckBrowseMode();
  Fire(BeforeScroll);
  int count = Resync();
  int pos = NextAccepted(count - 1, -1);
  // eof_ is set even when a record is found, so a following Next returns at once; bof_ only when
  // none is.
  MoveTo(pos, true, pos < 0);
  Fire(AfterScroll);
}

void TDataSet::Next() {
  TEngineLock hold;
  MoveBy(1);
}

void TDataSet::Prior() {
  TEngineLock hold;
  MoveBy(-1);
}

int TDataSet::MoveBy(int distance) {
  // Steps one accepted record at a time and returns the signed count actually moved: with three
  // accepted rows, at the first, MoveBy(5) moves 2, sets eof_ and returns 2.
  TEngineLock hold;
  CheckActive("GetRecord");
  CheckBrowseMode();
  if (distance == 0) return 0;
  // Moving on past an end reached earlier returns 0 without firing events.
  if ((distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  Fire(BeforeScroll);
  Resync();
  int step = distance > 0 ? 1 : -1;
  int remaining = distance > 0 ? distance : -distance;
  int pos = pos_;
  int moved = 0;
  bool hit_end = false;
  if (pos < 0) {
    // No current record (the list was empty): start at the corresponding end.
    int count = InternalRecordCount();
    int start = NextAccepted(step > 0 ? 0 : count - 1, step);
    if (start < 0) {
      hit_end = true;
    } else {
      pos = start;
      // Landing on the first record at the chosen end counts as one step.
      --remaining;
      ++moved;
    }
  }
  while (!hit_end && remaining > 0) {
    int next = NextAccepted(pos + step, step);
    if (next < 0) {
      hit_end = true;
      break;
    }
    pos = next;
    --remaining;
    ++moved;
  }
  // Only the end flag in the direction of travel is set when the move ran out.
  MoveTo(pos, step > 0 && hit_end, step < 0 && hit_end);
  if (pos < 0) eof_ = bof_ = true;
  Fire(AfterScroll);
  return moved * step;
}

bool TDataSet::IsEmpty() {
  TEngineLock hold;
  CheckActive();
  return InternalRecordCount() == 0;
}

int TDataSet::RecordCount() {
  TEngineLock hold;
  CheckActive("GetRecordCount");
  return InternalRecordCount();
}

int TDataSet::RecNo() {
  TEngineLock hold;
  CheckActive("GetRecNo");
  int count = Resync();
  // The new record is reported after the last one, e.g. 11 with 10 stored records.
  if (state_ == S::dsInsert) return count + 1;
  if (count == 0 || pos_ < 0) return 0;
  return pos_ + 1;
}

void TDataSet::SetRecNo(int rec_no) {
  TEngineLock hold;
  CheckActive("SetRecNo");
  int count = Resync();
  // Out-of-range numbers and the current record do nothing; in insert state the same number still
  // moves, ending the insert through CheckBrowseMode.
  if (rec_no < 1 || rec_no > count || (state_ != S::dsInsert && rec_no - 1 == pos_)) return;
  CheckBrowseMode();
  Fire(BeforeScroll);
  int pos = rec_no - 1;
  // If the raw row passes the filter it is used as is; otherwise accepted rows are counted. Rec_no
  // 3 with rows 0 and 2 hidden: the walk goes 1, 3, 4 and lands on row 4.
  if (!AcceptedByFilter(pos)) {
    // As the filter hides records: the first record, then n - 1 steps forward.
    pos = NextAccepted(0, 1);
    for (int i = 1; i < rec_no && pos >= 0; ++i) {
      int next = NextAccepted(pos + 1, 1);
      if (next < 0) break;
      pos = next;
    }
  }
  MoveTo(pos, pos < 0, pos < 0);
  Fire(AfterScroll);
}

int TDataSet::CurrentPosition() {
  TEngineLock hold;
  CheckActive();
  Resync();
  return pos_;
}

// ---- bookmarks ----

TBookmark TDataSet::GetBookmark() const {
  // No bookmark while inserting or without a current record.
  if (!Active() || state_ == S::dsInsert || pos_ < 0) return std::nullopt;
  return current_.bookmark;
}

bool TDataSet::GotoBookmark(const TBookmark& bookmark) {
  TEngineLock hold;
  CheckActive();
  // An empty bookmark returns false before any pending edit is posted.
  if (!bookmark) return false;
  CheckBrowseMode();
  int pos = InternalPositionOf(*bookmark);
  // A bookmark whose record is gone returns false after pending edits were already posted.
  if (pos < 0) return false;
  Fire(BeforeScroll);
  MoveTo(pos, false, false);
  Fire(AfterScroll);
  return true;
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) {
  TEngineLock hold;
  if (!Active() || !bookmark) return false;
  return InternalPositionOf(*bookmark) >= 0;
}

int TDataSet::CompareBookmarks(const TBookmark& first, const TBookmark& second) {
  TEngineLock hold;
  // Empty bookmarks sort after present ones and two empty ones are equal; otherwise the current
  // positions decide.
  if (!first && !second) return 0;
  if (!first) return 1;
  if (!second) return -1;
  CheckActive();
  int a = InternalPositionOf(*first);
  int b = InternalPositionOf(*second);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- changing data ----

void TDataSet::CheckBrowseMode() {
  TEngineLock hold;
  // Details first store their edits through CheckBrowse; then set-key is left. In edit or insert
  // state controls write pending edits through UpdateData, which may set modified_, and only then
  // is the record posted if modified, or cancelled.
  CheckActive();
  // Details store their pending changes before this dataset moves or posts.
  NotifyLinks(TEvent::kCheckBrowse);
  if (state_ == S::dsSetKey) {
    CancelKey();
    return;
  }
  if (!Editing()) return;
  NotifyLinks(TEvent::kUpdateData);
  if (modified_) {
    Post();
  } else {
    Cancel();
  }
}

void TDataSet::Edit() {
  // Set-key is left first. With no current record Edit becomes Insert; otherwise the record is
  // refetched so editing starts from the stored values.
  TEngineLock hold;
  CheckActive();
  if (Editing()) return;
  if (state_ == S::dsSetKey) CancelKey();
  int count = Resync();
  if (count == 0 || pos_ < 0) {
    Insert();
    return;
  }
  CheckCanModify();
  Fire(BeforeEdit);
  FetchCurrent(pos_);
  SetState(S::dsEdit);
  // kChanged follows kState so views reload the refetched values.
  NotifyLinks(TEvent::kChanged);
  Fire(AfterEdit);
}

void TDataSet::BeginInsertAppend(bool append) {
  // Pending edits are posted first and saved_ keeps the current record for Cancel. The new buffer
  // starts as typed nulls, gets storage defaults from InternalInitRecord, then the master's key
  // values: with master_fields ID and detail_fields OrderID, the new record's OrderID takes the
  // master's current ID, converted to OrderID's type. Calculated fields run last.
  TEngineLock hold;
  CheckActive();
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  Resync();
  saved_ = current_;
  TRecordBuffer buf;
  buf.Reset(FieldCount());
  for (size_t i = 0; i < fields_.size(); ++i) buf.values[i].SetNull(fields_[i]->DataType());
  InternalInitRecord(buf);
  if (MasterLinkActive()) {
    std::vector<std::string> detail = DetailKeyFieldNames();
    std::vector<TETblValue> values = MasterValues();
    for (size_t k = 0; k < detail.size() && k < values.size(); ++k) {
      TField* field = FindField(detail[k]);
      if (field == nullptr) continue;
      TETblValue value = values[k];
      if (value.IsNull()) {
        value.SetNull(field->DataType());
      } else if (value.Type() != field->DataType()) {
        value.Convert(field->DataType());
      }
      buf.values[static_cast<size_t>(field->Index())] = std::move(value);
    }
  }
  RunCalcFields(buf);
  current_ = std::move(buf);
  // The bump invalidates blob streams opened on the previous record.
  ++buffer_generation_;
  (void)append;  // the storage decides where the new record sorts
  // The state is set before OnNewRecord so its field writes are allowed; modified_ is reset
  // afterwards, so values set there alone do not make CheckBrowseMode post the record.
  SetState(S::dsInsert);
  try {
    if (OnNewRecord) OnNewRecord(*this);
  } catch (...) {
    // A failing OnNewRecord leaves no half-made record behind.
    state_ = S::dsBrowse;
    current_ = std::move(saved_);
    saved_.Reset(0);
    ++buffer_generation_;
    NotifyLinks(TEvent::kState);
    throw;
  }
  modified_ = false;
  // Neither end flag is set while a new record is shown.
  eof_ = bof_ = false;
  NotifyLinks(TEvent::kChanged);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

void TDataSet::Insert() {
  BeginInsertAppend(false);
}

void TDataSet::Append() {
  BeginInsertAppend(true);
}

void TDataSet::Post() {
  // Controls push pending edits before the state check. Required data fields must not be null,
  // though a deferred BLOB counts as a value; calculated fields are not checked.
  TEngineLock hold;
  CheckActive();
  NotifyLinks(TEvent::kUpdateData);
  if (!Editing()) RaiseCoded(1085);
  NotifyLinks(TEvent::kCheckBrowse);
  Fire(BeforePost);
  for (const auto& field : fields_) {
    if (!field->Required() || field->FieldKind() != TFieldKind::fkData) continue;
    size_t i = static_cast<size_t>(field->Index());
    if (current_.blob_deferred[i] == 0 && current_.values[i].IsNull()) {
      throw std::runtime_error("Field '" + field->FieldName() + "' must have a value");
    }
  }
  bool inserting = state_ == S::dsInsert;
  // An error recorded in store_error_ during InternalPost is rethrown only after the cursor and
  // links are updated, so the dataset is consistent when it propagates and AfterPost is skipped.
  store_error_ = nullptr;
  // InternalPost returns the record's position afterwards, negative when it is not in the visible
  // list.
  int pos = InternalPost(current_, inserting);
  state_ = S::dsBrowse;
  modified_ = false;
  saved_.Reset(0);
  int count = InternalRecordCount();
  if (pos < 0) {
    // The record left the visible list: stay near where the cursor was.
    pos = std::min(pos_, count - 1);
    if (pos < 0 && count > 0) pos = 0;
  }
  if (pos >= 0) {
    FetchCurrent(pos);
  } else {
    current_.Reset(0);
    pos_ = -1;
    ++buffer_generation_;
  }
  eof_ = bof_ = count == 0;
  NotifyLinks(TEvent::kState);
  NotifyLinks(TEvent::kChanged);
  RaiseStoreError();
  Fire(AfterPost);
}

void TDataSet::RaiseStoreError() {
  if (!store_error_) return;
  std::exception_ptr error = std::exchange(store_error_, nullptr);
  std::rethrow_exception(error);
}

void TDataSet::Cancel() {
  // Cancel also ends set-key. When inserting, restoring saved_ brings back the previous bookmark
  // so Resync finds the old position; the refetch then drops the edits.
  TEngineLock hold;
  CheckActive();
  if (state_ == S::dsSetKey) {
    CancelKey();
    return;
  }
  if (!Editing()) return;
  NotifyLinks(TEvent::kCheckBrowse);
  Fire(BeforeCancel);
  bool inserting = state_ == S::dsInsert;
  state_ = S::dsBrowse;
  modified_ = false;
  if (inserting) {
    current_ = std::move(saved_);
    saved_.Reset(0);
  }
  Resync();
  if (pos_ >= 0) {
    FetchCurrent(pos_);
  } else {
    current_.Reset(0);
    ++buffer_generation_;
  }
  NotifyLinks(TEvent::kState);
  NotifyLinks(TEvent::kChanged);
  Fire(AfterCancel);
}

void TDataSet::Delete() {
  // Deleting during insert only cancels the new record. After a delete the cursor stays at the
  // same index: deleting row 4 of 5 leaves 4 rows and shows row 3. If the filter hides that row,
  // the next accepted row forward is taken, else the nearest one backward.
  TEngineLock hold;
  CheckActive();
  if (state_ == S::dsInsert) {
    Cancel();
    return;
  }
  if (state_ == S::dsSetKey) CancelKey();
  int count = Resync();
  if (count == 0 || pos_ < 0) {
    throw std::runtime_error(Prefixed(name_, "Cannot perform this operation on an empty dataset"));
  }
  CheckCanModify();
  NotifyLinks(TEvent::kCheckBrowse);
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  store_error_ = nullptr;
  InternalDelete(pos_);
  // Deleting in edit state drops the edit without posting and reports the state change.
  bool was_editing = state_ != S::dsBrowse;
  state_ = S::dsBrowse;
  modified_ = false;
  count = InternalRecordCount();
  // The same position shows the next record; past the end, the new last one.
  int pos = std::min(pos_, count - 1);
  if (pos >= 0 && !AcceptedByFilter(pos)) {
    int next = NextAccepted(pos, 1);
    pos = next >= 0 ? next : NextAccepted(pos, -1);
  }
  if (pos >= 0) {
    FetchCurrent(pos);
  } else {
    current_.Reset(0);
    pos_ = -1;
    ++buffer_generation_;
  }
  eof_ = bof_ = pos < 0;
  if (was_editing) NotifyLinks(TEvent::kState);
  NotifyLinks(TEvent::kChanged);
  RaiseStoreError();
  Fire(AfterDelete);
  Fire(AfterScroll);
}

void TDataSet::Refresh() {
  // Pending edits are posted, the storage reloaded and the bookmark followed. With no record but
  // rows present the cursor goes to row 0; a hidden current row gives the next accepted row
  // forward, or no record.
  TEngineLock hold;
  CheckActive();
  CheckBrowseMode();
  Fire(BeforeRefresh);
  InternalRefresh();
  int count = Resync();
  int pos = pos_;
  if (pos < 0 && count > 0) pos = 0;
  if (pos >= 0 && !AcceptedByFilter(pos)) pos = NextAccepted(pos, 1);
  if (pos >= 0) {
    FetchCurrent(pos);
  } else {
    current_.Reset(0);
    pos_ = -1;
    ++buffer_generation_;
  }
  eof_ = bof_ = pos < 0;
  NotifyLinks(TEvent::kChanged);
  Fire(AfterRefresh);
}

// ---- searching ----

std::vector<int> TDataSet::ResolveFields(std::string_view names) const {
  // An unknown name throws through FieldByName.
  std::vector<int> result;
  for (const std::string& name : SplitFieldNames(names)) {
    result.push_back(FieldByName(name).Index());
  }
  return result;
}

std::vector<TETblValue> TDataSet::ConvertKeys(const std::vector<int>& fields,
                                              const std::vector<TETblValue>& values) const {
  // values needs at least as many entries as fields; callers check the sizes. Each key is
  // converted to its field's type.
  std::vector<TETblValue> keys;
  for (size_t k = 0; k < fields.size(); ++k) {
    TETblValue key = values[k];
    TFieldType type = fields_[static_cast<size_t>(fields[k])]->DataType();
    if (key.Type() != type) key.Convert(type);
    keys.push_back(std::move(key));
  }
  return keys;
}

int TDataSet::InternalLocate(const std::vector<int>& fields, const std::vector<TETblValue>& values,
                             uint32_t options) {
  // A linear scan over every stored row, ignoring the filter; the partial and case options apply
  // only to string and text BLOB values. The first matching position wins.
  int count = InternalRecordCount();
  bool partial = (options & loPartialKey) != 0;
  bool ignore_case = (options & loCaseInsensitive) != 0;
  for (int pos = 0; pos < count; ++pos) {
    bool match = true;
    for (size_t k = 0; k < fields.size() && match; ++k) {
      TETblValue stored = InternalReadField(pos, fields[k]);
      bool text = IsStringType(stored.Type()) || IsTextBLOBType(stored.Type());
      match = Compare(stored, values[k], partial && text, ignore_case && text) == kCmpEqual;
    }
    if (match) return pos;
  }
  return -1;
}

int TDataSet::LocatePosition(std::string_view key_fields, const std::vector<TETblValue>& values,
                             uint32_t options) {
  // A null key value means not found without searching. Only the first stored match is considered;
  // if the filter hides it the result is -1.
  CheckActive();
  std::vector<int> fields = ResolveFields(key_fields);
  if (fields.empty() || fields.size() != values.size()) {
    throw std::invalid_argument(Prefixed(
        name_, "Locate needs one value per key field ('" + std::string(key_fields) + "')"));
  }
  for (const TETblValue& value : values) {
    if (value.IsNull()) return -1;
  }
  std::vector<TETblValue> keys = ConvertKeys(fields, values);
  // Resync first so the count is current; an empty dataset returns -1.
  if (Resync() == 0) return -1;
  int pos = InternalLocate(fields, keys, options);
  if (pos >= 0 && !AcceptedByFilter(pos)) return -1;
  return pos;
}

bool TDataSet::Locate(std::string_view key_fields, const std::vector<TETblValue>& values,
                      uint32_t options) {
  TEngineLock hold;
  CheckActive();
  // An insert or key entry is ended before searching; an edit in progress is kept.
  if (state_ == S::dsInsert || state_ == S::dsSetKey) CheckBrowseMode();
  int pos = LocatePosition(key_fields, values, options);
  if (pos < 0) return false;
  Fire(BeforeScroll);
  // The state stays: in edit state the edit buffer now holds the located record.
  MoveTo(pos, false, false);
  Fire(AfterScroll);
  return true;
}

bool TDataSet::Locate(std::string_view key_fields, const TKeyValue& value, uint32_t options) {
  return Locate(key_fields, std::vector<TETblValue>{value.Value()}, options);
}

bool TDataSet::Locate(std::string_view key_fields, std::initializer_list<TKeyValue> values,
                      uint32_t options) {
  std::vector<TETblValue> list;
  for (const TKeyValue& value : values) list.push_back(value.Value());
  return Locate(key_fields, list, options);
}

std::vector<TETblValue> TDataSet::Lookup(std::string_view key_fields,
                                         const std::vector<TETblValue>& values,
                                         std::string_view result_fields) {
  // Reads the values at the found row without moving the cursor or firing events. Result names are
  // resolved first, so an unknown name throws even without a match; no match gives an empty
  // vector.
  TEngineLock hold;
  std::vector<int> results = ResolveFields(result_fields);
  int pos = LocatePosition(key_fields, values, 0);
  std::vector<TETblValue> out;
  if (pos < 0) return out;
  for (int field : results) out.push_back(ReadRow(pos, field));
  return out;
}

void TDataSet::SetKey() {
  EnterSetKey(kSearchKey, false);
}

void TDataSet::EnterSetKey(int which, bool keep) {
  // which selects the key buffer; keep reuses earlier key values when the buffer still has one
  // slot per field. Pending edits are posted first.
  TEngineLock hold;
  CheckActive();
  CheckBrowseMode();
  TRecordBuffer& key = key_buffers_.at(static_cast<size_t>(which));
  if (!keep || key.values.size() != fields_.size()) {
    key.Reset(FieldCount());
    for (size_t i = 0; i < fields_.size(); ++i) key.values[i].SetNull(fields_[i]->DataType());
  }
  key_index_ = which;
  SetState(S::dsSetKey);
}

void TDataSet::CancelKey() {
  TEngineLock hold;
  if (state_ == S::dsSetKey) SetState(S::dsBrowse);
}

bool TDataSet::GotoKey() {
  // Only fields assigned in set-key state, marked in modified, form the key. Browse state is
  // restored before searching, so a failed search also ends set-key; a null assigned value or a
  // filter-hidden match counts as not found.
  TEngineLock hold;
  CheckActive();
  if (state_ != S::dsSetKey || key_index_ != kSearchKey) RaiseCoded(1085);
  const TRecordBuffer& key_buffer = key_buffers_[kSearchKey];
  std::vector<int> fields;
  std::vector<TETblValue> values;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (key_buffer.modified[i] == 0) continue;
    fields.push_back(static_cast<int>(i));
    values.push_back(key_buffer.values[i]);
  }
  SetState(S::dsBrowse);
  if (fields.empty()) return false;
  for (const TETblValue& value : values) {
    if (value.IsNull()) return false;
  }
  if (Resync() == 0) return false;
  int pos = InternalLocate(fields, values, 0);
  if (pos < 0 || !AcceptedByFilter(pos)) return false;
  Fire(BeforeScroll);
  MoveTo(pos, false, false);
  Fire(AfterScroll);
  return true;
}

// ---- filtering ----

void TDataSet::SetFiltered(bool filtered) {
  // While open, pending edits are posted, the storage told and the cursor moved to the first
  // accepted row through First, firing scroll events; while closed only the flag changes.
  TEngineLock hold;
  if (filtered == filtered_) return;
  if (Active()) CheckBrowseMode();
  filtered_ = filtered;
  if (Active()) {
    InternalFilterChanged();
    First();
  }
}

void TDataSet::SetFilter(std::string filter) {
  // New filter text only takes effect at once when filtering is on.
  TEngineLock hold;
  if (filter == filter_) return;
  if (Active()) CheckBrowseMode();
  filter_ = std::move(filter);
  if (Active() && filtered_) {
    InternalFilterChanged();
    First();
  }
}

void TDataSet::SetFilterOptions(uint32_t options) {
  TEngineLock hold;
  if (options == filter_options_) return;
  if (Active()) CheckBrowseMode();
  filter_options_ = options;
  if (Active() && filtered_) {
    InternalFilterChanged();
    First();
  }
}

// ---- master-detail ----

TDataSource* TDataSet::MasterSource() const {
  return master_link_->DataSource();
}

void TDataSet::SetMasterSource(TDataSource* source) {
  // Walks up the chain of masters; with A as B's master, making B A's master reaches A again and
  // raises. The 10000-step bound stops a walk around a circle that does not include this dataset.
  TEngineLock hold;
  if (source == MasterSource()) return;
  // Walk the chain of masters; meeting this dataset again would make a circle.
  TDataSource* walk = source;
  for (int guard = 0; walk != nullptr && guard < 10000; ++guard) {
    TDataSet* master = walk->DataSet();
    if (master == nullptr) break;
    if (master == this) RaiseCoded(1056);
    walk = master->MasterSource();
  }
  if (Active()) CheckBrowseMode();
  master_link_->SetDataSource(source);
  // MasterChanged refetches only when the link state or key values differ from the last ones.
  MasterChanged();
}

void TDataSet::SetMasterFields(std::string fields) {
  TEngineLock hold;
  if (fields == master_fields_) return;
  if (Active()) CheckBrowseMode();
  master_fields_ = std::move(fields);
  MasterChanged();
}

void TDataSet::SetDetailFields(std::string fields) {
  TEngineLock hold;
  if (fields == detail_fields_) return;
  if (Active()) CheckBrowseMode();
  detail_fields_ = std::move(fields);
  // Clearing last_values makes the next comparison differ, since the detail columns changed while
  // the master values did not.
  if (master_link_->last_active) master_link_->last_values.clear();  // force a rebuild
  MasterChanged();
}

std::vector<std::string> TDataSet::InternalDetailKeyFields() const {
  // Without detail fields the master field names are used for the detail side as well.
  return SplitFieldNames(detail_fields_.empty() ? master_fields_ : detail_fields_);
}

std::vector<std::string> TDataSet::DetailKeyFieldNames() const {
  // Surplus detail names are cut to the master count; fewer names make MasterLinkActive false.
  std::vector<std::string> names = InternalDetailKeyFields();
  size_t wanted = SplitFieldNames(master_fields_).size();
  if (names.size() > wanted) names.resize(wanted);
  return names;
}

bool TDataSet::MasterLinkActive() const {
  // Any failing condition makes the link inactive: a disabled source, a closed master, no master
  // fields, unequal name counts, an unknown field or a storage veto.
  TDataSource* source = MasterSource();
  if (source == nullptr || !source->Enabled()) return false;
  TDataSet* master = source->DataSet();
  if (master == nullptr || !master->Active()) return false;
  std::vector<std::string> master_names = SplitFieldNames(master_fields_);
  if (master_names.empty()) return false;
  std::vector<std::string> detail_names = DetailKeyFieldNames();
  if (detail_names.size() != master_names.size()) return false;
  for (const std::string& name : master_names) {
    if (master->FindField(name) == nullptr) return false;
  }
  for (const std::string& name : detail_names) {
    if (FindField(name) == nullptr) return false;
  }
  return InternalMasterLinkValid();
}

std::vector<TETblValue> TDataSet::MasterValues() const {
  // Values come in master_fields_ order from the master's current record; an inactive link gives
  // none.
  std::vector<TETblValue> values;
  if (!MasterLinkActive()) return values;
  TDataSet* master = MasterSource()->DataSet();
  for (const std::string& name : SplitFieldNames(master_fields_)) {
    values.push_back(master->FieldByName(name).Value());
  }
  return values;
}

void TDataSet::MasterChanged() {
  // Nothing happens when closed, when called again from within itself, or when state and values
  // equal the last ones, e.g. the master scrolls to a record with the same key.
  TEngineLock hold;
  if (!Active() || in_master_change_) return;
  bool active = MasterLinkActive();
  std::vector<TETblValue> values = MasterValues();
  bool same =
      active == master_link_->last_active && values.size() == master_link_->last_values.size();
  for (size_t i = 0; same && i < values.size(); ++i) {
    same = SameValue(values[i], master_link_->last_values[i]);
  }
  if (same) return;
  // The flag stops CheckBrowseMode and link callbacks from re-entering, and is cleared on an
  // exception too.
  in_master_change_ = true;
  try {
    CheckBrowseMode();
    // The new values are stored only after CheckBrowseMode succeeded, so a failing post leaves
    // them unchanged and the next call tries again.
    master_link_->last_active = active;
    master_link_->last_values = std::move(values);
    InternalMasterChanged();
    Fire(BeforeScroll);
    int pos = NextAccepted(0, 1);
    if (pos >= 0) {
      FetchCurrent(pos);
    } else {
      current_.Reset(0);
      pos_ = -1;
      ++buffer_generation_;
    }
    bof_ = true;
    eof_ = pos < 0;
    NotifyLinks(TEvent::kChanged);
    Fire(AfterScroll);
  } catch (...) {
    in_master_change_ = false;
    throw;
  }
  in_master_change_ = false;
}

// ---- views ----

TETblValue TDataSet::ReadRow(int pos, int field_index) {
  // Reads one field of a row without moving the cursor. Calculated fields need a full fetch so
  // OnCalcFields runs; data fields go through InternalReadRowField.
  TEngineLock hold;
  CheckActive();
  if (field_index < 0 || field_index >= FieldCount()) {
    throw std::out_of_range(Prefixed(name_, "Field index out of range"));
  }
  auto out_of_range = [&] {
    return std::out_of_range(Prefixed(name_, "Row " + std::to_string(pos) + " out of range"));
  };
  if (pos < 0) throw out_of_range();
  if (fields_[static_cast<size_t>(field_index)]->FieldKind() == TFieldKind::fkCalculated) {
    if (pos >= InternalRecordCount()) throw out_of_range();
    TRecordBuffer buf;
    FetchInto(pos, buf);
    return buf.values[static_cast<size_t>(field_index)];
  }
  TETblValue value;
  if (!InternalReadRowField(pos, field_index, value)) throw out_of_range();
  return value;
}

bool TDataSet::InternalReadRowField(int pos, int field_index, TETblValue& value) {
  // Checks the row against the record count, then fetches it through InternalReadField.
  if (pos >= InternalRecordCount()) return false;
  value = InternalReadField(pos, field_index);
  return true;
}

void TDataSet::GetRowValues(int pos, std::vector<TETblValue>& out) {
  // Read-ahead happens only for pos one past the last read with more than kNear rows left: with
  // 100 rows, reading 10 then 11 prefetches 19 and 15; at 93 the far row is -1 and the near one
  // 97; at 96 nothing is prefetched.
  TEngineLock hold;
  CheckActive();
  const int count = InternalRecordCount();
  if (pos < 0 || pos >= count) {
    throw std::out_of_range(Prefixed(name_, "Row " + std::to_string(pos) + " out of range"));
  }
  // Rows read one after the other are read ahead: the rows of a sorted list lie all over the
  // table, and waiting for memory row by row costs more than reading them.
  constexpr int kFar = 8;
  constexpr int kNear = 4;
  if (pos == row_read_ + 1 && pos + kNear < count) {
    InternalPrefetch(pos + kFar < count ? pos + kFar : -1, pos + kNear);
  }
  row_read_ = pos;
  TRecordBuffer own;
  // row_buffer_ is reused unless a call further up, such as one from OnCalcFields, holds it; that
  // call gets a local buffer. TRelease frees the flag on every exit, only if this call took it.
  const bool reuse = !row_buffer_busy_;
  TRecordBuffer& buf = reuse ? row_buffer_ : own;
  struct TRelease {
    bool& busy;
    bool held;
    ~TRelease() {
      if (held) busy = false;
    }
  } release{row_buffer_busy_, reuse};
  row_buffer_busy_ = true;
  buf.values = std::move(out);  // the caller's vector lends its room to the values
  FetchInto(pos, buf);
  for (size_t i = 0; i < buf.values.size(); ++i) {
    // Deferred BLOBs are loaded so the caller receives complete values.
    if (buf.blob_deferred[i] != 0) InternalLoadBlobInto(buf, static_cast<int>(i), buf.values[i]);
  }
  out = std::move(buf.values);
}

}  // namespace hv
