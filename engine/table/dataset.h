// TDataSet: the engine's dataset base — a cursor over an ordered list of records with
// states, field objects, record buffers, events, data links and master-detail.
//
// Windows, the SQL engine and tools read and change data only through datasets:
//
//   table.Open();
//   if (table.Locate("ID", 42)) {
//     table.Edit();
//     table.FieldByName("Titel").SetAsString("Doom II");
//     table.Post();
//   }
//   for (table.First(); !table.Eof(); table.Next()) total +=
//   table.FieldByName("wieoft").AsInteger();
//
// ---- The visible list and the cursor ----
// A dataset shows an ordered list of records (its storage decides the order, the filter
// and the master-detail condition). Positions are 0-based; RecNo() is position + 1.
// Exactly one record is current (none when the list is empty). Eof() is true after Next()
// found no further record, after Last() and on an empty list; Bof() after Prior() found
// none, after First() and on an empty list; the current record stays the last / first
// one. Changes made through other datasets on the same storage show at the next call.
//
// ---- States ----
//   dsInactive  closed. Navigation, field writes and RecordCount raise ETblException.
//   dsBrowse    open; fields read the current record.
//   dsEdit      Edit() copied the current record into the edit buffer; Post() stores it,
//               Cancel() drops it.
//   dsInsert    Insert()/Append() started a new record (all NULL, then the storage's
//               defaults, the master's key values, then OnNewRecord); Post() stores it,
//               Cancel() drops it and the previous record is current again.
//   dsSetKey    SetKey() opened the search key buffer; GotoKey() searches it.
//   dsCalcFields, dsFilter  only while OnCalcFields / OnFilterRecord run: fields read (and,
//               for calculated fields / in the filter state, write) the record in question.
// Errors: a field write or Post outside edit/insert (and the other writing states) raises
// ETblException 1085 ("<Name>: Dataset not in edit or insert mode - Native error: 01085");
// any operation needing an open dataset on a closed one raises std::runtime_error
// "<Name>: Cannot perform this operation on a closed dataset"; Edit/Insert/Delete/
// writing BLOB streams on a read-only dataset raise "<Name>: Cannot modify a read-only
// dataset"; Delete on an empty list raises "<Name>: Cannot perform this operation on an
// empty dataset".
//
// ---- Leaving edit and insert state (CheckBrowseMode) ----
// Every navigation call (First, Next, Prior, Last, MoveBy, SetRecNo, GotoBookmark,
// GotoKey), Insert, Append, Delete and Refresh first calls CheckBrowseMode(): the data
// links hear CheckBrowseMode (so detail datasets store their pending rows first), then a
// modified record is posted, an unmodified one dropped. Post and Cancel also let the
// links' CheckBrowseMode run before BeforePost / BeforeCancel. Locate is the exception: it changes
// no state — in edit state it re-reads the edit buffer from the located record and the following
// field writes and Post apply to that record (in insert state the pending new record is first
// posted or dropped). Close drops pending changes. Edit() on an empty list starts a new record
// (Insert) instead.
//
// ---- Events ----
// std::function members, called with the dataset: Before/After Open, Close, Insert, Edit,
// Post, Cancel, Delete, Scroll, Refresh; OnNewRecord (insert state, after the defaults;
// changes made there do not count as modifications); OnCalcFields (after every record
// read, state dsCalcFields); OnFilterRecord(dataset, accept) while Filtered() is true:
// navigation skips records it rejects (RecordCount still counts them). A Before... event
// that throws aborts the operation with nothing changed. Orders:
//   Open:   BeforeOpen, AfterOpen, AfterScroll (when not empty)
//   Next:   (posting events of CheckBrowseMode), BeforeScroll, AfterScroll
//   Insert: BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert, AfterScroll
//   Edit:   BeforeEdit, AfterEdit
//   Post:   BeforePost, AfterPost      Cancel: BeforeCancel, AfterCancel
//   Delete: BeforeDelete, BeforeScroll, AfterDelete, AfterScroll
//   Refresh: BeforeRefresh, AfterRefresh      Close: BeforeClose, AfterClose
// First, Last, SetRecNo, GotoBookmark and Locate fire BeforeScroll/AfterScroll always (when
// they move); Next, Prior and MoveBy fire them unless the cursor already stands at Eof
// (forwards) or Bof (backwards).
//
// ---- Views ----
// ReadRow / GetRowValues read any position of the visible list without moving the
// cursor, without scroll events and without touching the edit buffer, so a grid can paint
// rows 5000..5040 of 100 000 while the program's current record stays where it is. They
// give stored values (a row being edited shows its stored values; the edit buffer is read
// through Fields()). CurrentPosition() tells the grid which row to highlight.
//
// ---- Master-detail ----
// SetMasterSource(source) + SetMasterFields("ID") make this dataset a detail of
// source->DataSet(): the detail shows the records whose detail key fields (DetailFields(),
// by default the master field names; a table dataset uses its current index's key fields)
// equal the master's current values (a NULL master value: records whose key is NULL); it
// follows when the master scrolls, changes its key fields or refreshes, and shows all
// records when the master closes. A new detail record takes the master's values in its
// key fields. Before the master moves, posts, cancels, deletes or refreshes, the detail's
// pending changes are posted (or dropped when unchanged). Links that form a circle raise
// ETblException 1056.
//
// ---- Threads ----
// Every public operation above (field reads and writes through TField and BLOB streams
// included) runs under the engine lock (engine_lock.h), so different datasets, also on the
// same tables, may be used from different threads: each operation is whole, and changes
// posted by one thread show in another's datasets at their next call. Field objects and
// settings are not guarded: one dataset belongs to one thread at a time. A sequence of
// calls that must see one state (count, then read every row) holds TEngineLock around it.
// Events run under the lock.
//
// ---- Implementing a dataset (the storage hooks) ----
// A derived class supplies storage through the protected Internal... hooks below. The
// base class calls them only while the dataset is open (except InternalOpen) and never
// re-entrantly. "pos" is always a position in the current visible list, 0 <= pos <
// InternalRecordCount(). The derived class is free to rebuild its list lazily (e.g. when
// another dataset changed the table); the base class keeps its current record by bookmark
// (InternalBookmarkAt / InternalPositionOf) and never caches positions across calls.
// A derived class must call Close() in its own destructor (the base destructor cannot
// reach the derived hooks any more).
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table/blob_stream.h"
#include "engine/table/data_source.h"
#include "engine/table/field.h"
#include "engine/table/field_defs.h"
#include "engine/table/table_exception.h"
#include "engine/table/table_value.h"

namespace hv {

enum class TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter
};

// The framework's database error (a key violation on post, for example).
class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A bookmark is the record's RecordID; nullopt is the nil bookmark.
using TBookmark = std::optional<int32_t>;

// Locate/Lookup options.
enum TLocateOption : uint32_t { loCaseInsensitive = 1, loPartialKey = 2 };

// One search value for Locate/Lookup: built implicitly from the usual C++ values, so that
// table.Locate("ID", 42), Locate("Titel", "Doom") and Locate("ID;Titel", {42, "Doom"}) read
// naturally. nullptr is NULL (a NULL value never matches).
class TKeyValue {
 public:
  TKeyValue(std::nullptr_t) {}
  TKeyValue(int value) { value_.SetInteger(value); }
  TKeyValue(int64_t value) { value_.SetLargeInt(value); }
  TKeyValue(double value) { value_.SetFloat(value); }
  TKeyValue(bool value) { value_.SetBoolean(value); }
  TKeyValue(const char* utf8) { value_.SetString(utf8); }
  TKeyValue(std::string_view utf8) { value_.SetString(utf8); }
  TKeyValue(const std::string& utf8) { value_.SetString(utf8); }
  TKeyValue(const TETblValue& value) : value_(value) {}
  const TETblValue& Value() const { return value_; }

 private:
  TETblValue value_;
};

// One record buffer: a value per field (Fields() order), the per-field "assigned since
// Edit/Insert" flags, the per-field "BLOB not loaded yet" flags and the bookmark.
struct TRecordBuffer {
  std::vector<TETblValue> values;
  std::vector<uint8_t> modified;
  std::vector<uint8_t> blob_deferred;
  TBookmark bookmark;

  void Reset(int field_count);
};

class TDataSet {
 public:
  // `name` is the component name used as prefix of the coded errors ("lager").
  explicit TDataSet(std::string name = {});
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;
  virtual ~TDataSet();

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // ---- Opening and state ----
  void Open();
  void Close();
  void SetActive(bool active) { active ? Open() : Close(); }
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  TDataSetState State() const { return state_; }
  // Edit or insert state.
  bool Editing() const;
  // A field was assigned since Edit/Insert (OnNewRecord assignments excluded).
  bool Modified() const { return modified_; }
  bool ReadOnly() const { return read_only_; }
  // A change closes an open dataset (as the table dataset does).
  void SetReadOnly(bool read_only);
  bool CanModify() const;

  // ---- Navigation ----
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves up to `distance` records (negative: backwards); returns the distance moved.
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty();
  // Length of the visible list.
  int RecordCount();
  // Position + 1; 0 on an empty list; RecordCount() + 1 while inserting.
  int RecNo();
  // Moves to record n (1-based); values outside 1..RecordCount() and the current number
  // are ignored.
  void SetRecNo(int rec_no);
  // 0-based position of the current record, -1 when there is none (views).
  int CurrentPosition();

  // ---- Bookmarks ----
  TBookmark GetBookmark() const;
  // False (cursor unchanged) when the record is not in the visible list.
  bool GotoBookmark(const TBookmark& bookmark);
  bool BookmarkValid(const TBookmark& bookmark);
  // By positions in the current list: -1 first earlier, 1 later, 0 same; both nil 0,
  // first nil 1, second nil -1.
  int CompareBookmarks(const TBookmark& first, const TBookmark& second);

  // ---- Changing data ----
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Re-reads the list and the current record (kept by bookmark when still visible).
  void Refresh();
  // Posts a modified record, drops an unmodified one; nothing in other states.
  void CheckBrowseMode();

  // ---- Fields ----
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int index) const { return *fields_.at(index); }
  // nullptr when absent (names ignore case).
  TField* FindField(std::string_view name) const;
  // Raises std::runtime_error "<Name>: Field '<name>' not found" when absent.
  TField& FieldByName(std::string_view name) const;
  // Column definitions: set them before Open for datasets that create their storage
  // (memory datasets); table datasets fill them when opening.
  TFieldDefs& FieldDefs() { return field_defs_; }
  const TFieldDefs& FieldDefs() const { return field_defs_; }
  TIndexDefs& IndexDefs() { return index_defs_; }
  const TIndexDefs& IndexDefs() const { return index_defs_; }
  // Adds a calculated field (value set by OnCalcFields); only while closed.
  void AddCalculatedField(std::string_view name, TFieldType type, int32_t size = 0);

  // A stream over a BLOB field of the active record; see blob_stream.h.
  std::unique_ptr<TBlobStream> CreateBlobStream(TField& field, TBlobStreamMode mode);

  // ---- Searching ----
  // `key_fields` ";"-separated; one value per field (converted to the field's type). On
  // success the cursor moves there (BeforeScroll, AfterScroll, links scrolled) and true is
  // returned; the state does not change (see CheckBrowseMode above). A NULL value or no
  // match gives false and leaves everything as it was. loPartialKey: String values match
  // when they start with the searched text; loCaseInsensitive: text ignores case.
  bool Locate(std::string_view key_fields, const TKeyValue& value, uint32_t options = 0);
  bool Locate(std::string_view key_fields, std::initializer_list<TKeyValue> values,
              uint32_t options = 0);
  bool Locate(std::string_view key_fields, const std::vector<TETblValue>& values,
              uint32_t options = 0);
  // The values of `result_fields` (";"-separated) of the record Locate would find, without
  // moving; empty when none matches.
  std::vector<TETblValue> Lookup(std::string_view key_fields, const std::vector<TETblValue>& values,
                                 std::string_view result_fields);
  // Set-key state on an empty key buffer; assign the key fields, then GotoKey (exact
  // match of every assigned field, or of the current order's key fields when the storage
  // names them: other fields raise ETblException 1086). CancelKey leaves set-key state.
  void SetKey();
  bool GotoKey();
  void CancelKey();

  // ---- Filtering ----
  // Filtered switches OnFilterRecord on. Filter/FilterOptions hold a condition text that
  // storage classes with a filter language evaluate (the base only stores it).
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool filtered);
  const std::string& Filter() const { return filter_; }
  void SetFilter(std::string filter);
  uint32_t FilterOptions() const { return filter_options_; }
  void SetFilterOptions(uint32_t options);

  // ---- Master-detail ----
  // A source whose dataset is this one (directly or through a chain) raises 1056.
  void SetMasterSource(TDataSource* source);
  TDataSource* MasterSource() const;
  void SetMasterFields(std::string fields);
  const std::string& MasterFields() const { return master_fields_; }
  // Detail key fields matched against MasterFields (default: the master field names).
  void SetDetailFields(std::string fields);
  const std::string& DetailFields() const { return detail_fields_; }
  // True when a master source with an open dataset and master fields is set and every
  // master and detail field exists.
  bool MasterLinkActive() const;
  // The master's current values of MasterFields (NULL values included); empty when the
  // link is not active.
  std::vector<TETblValue> MasterValues() const;
  // Detail field names, in MasterFields order.
  std::vector<std::string> DetailKeyFieldNames() const;

  // ---- Views ----
  // Value of field `field_index` of the record at `pos` (0 <= pos < RecordCount()).
  TETblValue ReadRow(int pos, int field_index);
  // All field values of the record at `pos` into `out` (resized to FieldCount()).
  void GetRowValues(int pos, std::vector<TETblValue>& out);

  // ---- Controls ----
  // Nested: notifications to views are held back until the matching EnableControls.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ > 0; }

  // ---- Events ----
  using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  std::function<void(TDataSet&, bool& accept)> OnFilterRecord;

 protected:
  // ---- Storage hooks ----
  // Opens the storage: FieldDefs() must describe the columns afterwards (IndexDefs() may)
  // and the visible list be built. Throwing leaves the dataset closed.
  virtual void InternalOpen() = 0;
  // Releases the storage (must not throw).
  virtual void InternalClose() = 0;
  // Length of the visible list (rebuild here when the storage changed).
  virtual int InternalRecordCount() = 0;
  // Bookmark (RecordID) of the record at `pos`.
  virtual int32_t InternalBookmarkAt(int pos) = 0;
  // Position of the record with this bookmark in the visible list, -1 when not visible.
  virtual int InternalPositionOf(int32_t bookmark) = 0;
  // Fills buf.values (FieldCount() values, calculated fields left NULL) and
  // buf.bookmark from the record at `pos`. A BLOB value may be left unloaded by setting
  // buf.blob_deferred[i]; InternalLoadBlob is then asked when it is read.
  virtual void InternalFetch(int pos, TRecordBuffer& buf) = 0;
  // One value of the record at `pos` (views, Locate scans); the default fetches the
  // whole record.
  virtual TETblValue InternalReadField(int pos, int field_index);
  // The same for ReadRow, which has checked the field index: false when `pos` is not in
  // the visible list. The default asks InternalRecordCount, then InternalReadField.
  virtual bool InternalReadRowField(int pos, int field_index, TETblValue& value);
  virtual TETblValue InternalLoadBlob(const TRecordBuffer& buf, int field_index);
  // The same into `value` (buf's own value of the field may be passed), reusing its buffer.
  virtual void InternalLoadBlobInto(const TRecordBuffer& buf, int field_index, TETblValue& value) {
    value = InternalLoadBlob(buf, field_index);
  }
  // A hint that the rows at `far` and, sooner, at `near` are read (rows are being read in
  // order): what they are stored in may be brought towards the processor ahead of the read.
  // A row's bytes are found in steps, each using what the one before brought: the record
  // and what locates its values are brought for `far`, what that locates for `near`. -1
  // for either: no such row. Changes nothing.
  virtual void InternalPrefetch(int /*far*/, int /*near*/) {}
  // Defaults of a new record (buf has every value NULL of the field's type); e.g. the
  // next RecordID as bookmark.
  virtual void InternalInitRecord(TRecordBuffer& /*buf*/) {}
  // Adjusts a value about to be written into the edit buffer (cut a String to the field
  // size, refuse a read-only record ID, ...). Raise to refuse.
  virtual void InternalValidateWrite(const TField& /*field*/, TETblValue& /*value*/) {}
  // Stores buf (inserting: a new record, else the record buf.bookmark) with required
  // checks already done; sets buf.bookmark of a new record. Returns the record's position
  // in the visible list afterwards, -1 when it is not visible (filter, master condition).
  virtual int InternalPost(TRecordBuffer& buf, bool inserting) = 0;
  // Deletes the record at `pos`.
  virtual void InternalDelete(int pos) = 0;
  // Rebuilds the visible list (Refresh, filter changes).
  virtual void InternalRefresh() {}
  // The master's values changed (or the link switched on or off): rebuild the visible
  // list using MasterLinkActive()/MasterValues()/DetailKeyFieldNames(). Default:
  // InternalRefresh().
  virtual void InternalMasterChanged() { InternalRefresh(); }
  // Position of the best match, -1 for none. `fields` are field indexes; `values` already
  // have the fields' types; NULL values never reach here. Default: scans the visible list
  // in order through InternalReadField.
  virtual int InternalLocate(const std::vector<int>& fields, const std::vector<TETblValue>& values,
                             uint32_t options);
  // Key fields of the current order for set-key state; empty = any field may be set.
  virtual std::vector<int> InternalKeyFields() { return {}; }
  // Detail key field names matched against the master (default: DetailFields() or the
  // master field names).
  virtual std::vector<std::string> InternalDetailKeyFields() const;
  // Filter text, options or Filtered changed on an open dataset. Default:
  // InternalRefresh().
  virtual void InternalFilterChanged() { InternalRefresh(); }
  // Extra condition of an active master link (field types that fit, for example); the
  // default accepts every link whose fields exist.
  virtual bool InternalMasterLinkValid() const { return true; }
  // Raised by operations that need an open dataset; `operation` names the one refused
  // ("GetRecordCount", "GetRecNo", "SetRecNo", "GetRecord", ...). Default:
  // std::runtime_error "<Name>: Cannot perform this operation on a closed dataset".
  [[noreturn]] virtual void RaiseClosed(std::string_view operation) const;

  // Key buffers of set-key state: 0 the search key (SetKey/GotoKey), 1 range start,
  // 2 range end. EnterSetKey enters set-key state on one of them, cleared (every field
  // NULL, nothing assigned) unless `keep` is set; field writes then go there.
  static constexpr int kSearchKey = 0;
  static constexpr int kRangeStartKey = 1;
  static constexpr int kRangeEndKey = 2;
  void EnterSetKey(int which, bool keep);
  const TRecordBuffer& KeyBufferAt(int which) const { return key_buffers_.at(which); }
  // The key buffer set-key state writes to now.
  int CurrentKeyBuffer() const { return key_index_; }
  // Sets the read-only flag without closing (a storage that can only be read tells the
  // dataset while it opens).
  void SetReadOnlyFlag(bool read_only) { read_only_ = read_only; }

  // Coded error with this dataset's name as component.
  [[noreturn]] void RaiseCoded(int code, std::initializer_list<TTblArg> args = {}) const;
  // A change InternalPost or InternalDelete made but whose storing failed (a flush that could
  // not write): Post and Delete finish as for a made change (the record stays posted or
  // deleted, its write pending) and raise this error afterwards.
  std::exception_ptr store_error_;
  // The buffer fields read and write now (see TField).
  TRecordBuffer* ActiveBuffer();
  const TRecordBuffer* ActiveBuffer() const;

 private:
  friend class TField;
  friend class TBlobStream;
  class TMasterLink;

  void CheckActive() const;
  void CheckActive(std::string_view operation) const;
  // Rethrows and clears store_error_, when set.
  void RaiseStoreError();
  void CheckCanModify() const;
  void SetState(TDataSetState state);
  void CreateFields();
  void DestroyFields();
  // Re-finds the current record by bookmark; returns the count.
  int Resync();
  // Reads the record at `pos` into the current buffer, runs OnCalcFields.
  void FetchCurrent(int pos);
  void FetchInto(int pos, TRecordBuffer& buf);
  void RunCalcFields(TRecordBuffer& buf);
  bool AcceptedByFilter(int pos);
  // Accepted record from `pos` stepping by `step` (+1/-1), -1 when none.
  int NextAccepted(int pos, int step);
  // Moves to `pos` (or nowhere when -1), with scroll events.
  void MoveTo(int pos, bool eof, bool bof);
  void BeginInsertAppend(bool append);
  std::vector<int> ResolveFields(std::string_view names) const;
  std::vector<TETblValue> ConvertKeys(const std::vector<int>& fields,
                                      const std::vector<TETblValue>& values) const;
  int LocatePosition(std::string_view key_fields, const std::vector<TETblValue>& values,
                     uint32_t options);
  void MasterChanged();
  // Field access for TField / TBlobStream.
  TETblValue GetFieldValue(int field_index);
  void SetFieldValue(int field_index, TETblValue value);
  void StoreBlobBytes(int field_index, std::vector<uint8_t> bytes, uint64_t generation);
  // Notifications.
  enum class TEvent { kActive, kScrolled, kChanged, kRecord, kState, kUpdateData, kCheckBrowse };
  void NotifyLinks(TEvent event, int distance = 0, TField* field = nullptr);
  void Fire(const TDataSetNotifyEvent& event);

  friend class TDataSource;
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);

  std::string name_;
  TDataSetState state_ = TDataSetState::dsInactive;
  bool read_only_ = false;
  bool modified_ = false;
  bool eof_ = true;
  bool bof_ = true;
  int pos_ = -1;       // position of the current record, -1 none
  int row_read_ = -1;  // the row GetRowValues read last
  // GetRowValues' buffer, kept between calls (a call made while it is in use, from a
  // calculated field, takes one of its own).
  TRecordBuffer row_buffer_;
  bool row_buffer_busy_ = false;
  TRecordBuffer current_;
  TRecordBuffer saved_;  // the browse record while inserting (Cancel returns to it)
  std::array<TRecordBuffer, 3> key_buffers_;
  int key_index_ = 0;
  TRecordBuffer* temp_buffer_ = nullptr;  // calc / filter states
  TDataSetState temp_previous_state_ = TDataSetState::dsInactive;
  uint64_t buffer_generation_ = 0;
  TFieldDefs field_defs_;
  TIndexDefs index_defs_;
  struct TCalcFieldDef {
    std::string name;
    TFieldType type;
    int32_t size;
  };
  std::vector<TCalcFieldDef> calc_defs_;
  std::vector<std::unique_ptr<TField>> fields_;
  bool filtered_ = false;
  std::string filter_;
  uint32_t filter_options_ = 0;
  std::vector<TDataSource*> sources_;
  int disable_count_ = 0;
  bool pending_active_ = false;
  bool pending_change_ = false;
  std::string master_fields_;
  std::string detail_fields_;
  std::unique_ptr<TMasterLink> master_link_;
  bool in_master_change_ = false;
};

}  // namespace hv
