// TIndexList: the indexes of an open table, owned by its storage manager.
//
// An index is a sorted array of PhysRecNo values (entry i is the record at position i in
// the index's key order), whole in memory (in blocks while records are added and removed:
// TIndexEntries), with a built flag: an index that is not built
// is sorted again when next used. Index 0 is the record-ID index; the list keeps the
// order in which indexes were created.
//
// The list reads record data only through TIndexRecordSource, which the storage manager
// implements over its record cache:
//
//   class Manager : public TIndexRecordSource { ... };
//   TIndexList indexes(manager);
//   indexes.ReadIndexFile(*idx_file, read_only);       // on open
//   int pos = indexes.RecordInserted(current_index);   // after appending a record
//
// Maintenance calls and the record operations:
//   - RecordInserted: after the record is appended (RecordCount already counts it);
//   - RecordUpdated: before the new record replaces the old one in the cache (the source
//     still yields the old key; the new key comes from the reader given);
//   - RecordDeleted: before the last record moves into the freed slot (the source still
//     yields both keys).
// Errors are std::runtime_error with the engine's messages ("Error in
// TEasyDataManager.InternalAddIndex - ..."), unknown fields ETblException 1067.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table/index_entries.h"
#include "engine/table/index_header.h"
#include "engine/table/index_key.h"
#include "engine/table/table_header.h"

namespace hv {

class TAbstractFile;

// One index array: PhysRecNo values in key order.
using TaaIntArray = std::vector<int32_t>;

// What the indexes need from the table.
class TIndexRecordSource {
 public:
  virtual ~TIndexRecordSource() = default;
  // The table's headers: fields, AutoIncFieldName, Version, RecordCount, ChangeCounter.
  virtual const TTableHeaders& IndexTableHeaders() const = 0;
  // Fills `key` with record `phys`'s RecordID and the values of `fields` in that order
  // (key.Values.size() == fields.size(); the entry for a field -1 is not read).
  virtual void ReadIndexKey(int32_t phys, std::span<const int32_t> fields, TIndexKey& key) = 0;
  // The keys of records first .. first + count - 1 in turn: each is read into `key` and
  // handed to `each` with its number. A source that can read many records at once does.
  virtual void ReadIndexKeys(int32_t first, int32_t count, std::span<const int32_t> fields,
                             TIndexKey& key, const std::function<void(int32_t, TIndexKey&)>& each) {
    for (int32_t p = first; p < first + count; ++p) {
      ReadIndexKey(p, fields, key);
      each(p, key);
    }
  }
};

// Yields the key of a record that is not (yet) in the source, as ReadIndexKey does.
using TIndexKeyReader = std::function<void(std::span<const int32_t> fields, TIndexKey& key)>;

// An index definition given when a table is created: field lists are names separated by
// ";" (compared ignoring case).
struct TIndexDef {
  std::string Name;
  std::string Fields;
  std::string DescFields;
  std::string CaseInsFields;
  uint8_t Options = 0;
};

// Progress of sorting: index number and percent (0 start, 100 finished). Rebuilding every
// index also reports index number -1 with the share of indexes done.
using TIndexProgress = std::function<void(int32_t index_no, int32_t percent)>;

class TIndexList {
 public:
  explicit TIndexList(TIndexRecordSource& source);
  TIndexList(const TIndexList&) = delete;
  TIndexList& operator=(const TIndexList&) = delete;

  // ---- settings
  // File rewritten after index definitions change (none: not written).
  void SetIndexFile(TAbstractFile* file) { file_ = file; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  // When the index file yields no index header at all (missing or unreadable), also make
  // the per-field automatic indexes again, not only the record-ID index. (A file that still
  // names its automatic indexes decides by itself.)
  void SetAutomaticIndexesWhenNoneRead(bool on) { automatic_when_none_read_ = on; }
  void SetTableOpen(bool open) { table_open_ = open; }
  void SetProgress(TIndexProgress progress) { progress_ = std::move(progress); }
  void SetProgressEnabled(bool enabled) { progress_enabled_ = enabled; }
  // Millisecond tick source of MaintainIndexesNow and random source of temporary names.
  void SetTickSource(std::function<int64_t()> ticks) { ticks_ = std::move(ticks); }
  void SetRandom(std::function<uint32_t()> random) { random_ = std::move(random); }

  // ---- the list
  int32_t Count() const { return static_cast<int32_t>(indexes_.size()); }
  const IndexHeaderType& Header(int32_t index_no) const { return At(index_no).header; }
  // The array (read from the index file now when the open left it there).
  const TaaIntArray& Array(int32_t index_no) const;
  bool IsBuilt(int32_t index_no) const { return At(index_no).built; }
  // Number of the index of that name (ignoring case), -1 when none.
  int32_t FindIndex(std::string_view name) const;
  bool IndexExists(std::string_view name) const { return FindIndex(name) >= 0; }
  // Frees every index (the table closes).
  void Clear() {
    indexes_.clear();
    pending_from_ = -1;
  }

  // ---- definitions
  // The automatic indexes: "@" + AutoIncFieldName (unique) and, with `per_field`, for every
  // field that is neither a BLOB kind nor Bytes "@@" + name (case-insensitive, String and
  // WideString only) and "@" + name. Each is built.
  void CreateAutomaticIndexes(bool per_field);
  // Indexes of a new table: the automatic ones, then every definition whose name does not
  // begin with "@". Names are checked by the naming rules. The index file is not written.
  void CreateIndexesForNewTable(bool auto_indexes, std::span<const TIndexDef> defs);

  // Adds an index: per-field lists hold "yes"/"no" (ignore case) and "up"/"down"; builds
  // it at once and rewrites the index file unless `batch`. Returns its number.
  int32_t InternalAddIndex(std::string_view name, std::span<const std::string> fields,
                           bool descending, bool case_insensitive, uint8_t options,
                           std::span<const std::string> case_list,
                           std::span<const std::string> order_list, bool batch = false);
  // The public add-index operation: field lists as names separated by ";". A field is
  // descending when the descending option is set or it is in `desc_fields`, ignores case
  // when the case-insensitive option is set or it is in `case_ins_fields`.
  int32_t AddIndex(std::string_view name, std::string_view fields, std::string_view case_ins_fields,
                   std::string_view desc_fields, uint8_t options, bool batch = false);
  // Removes an index; later ones move down one number. Returns the number it had.
  int32_t DeleteIndex(std::string_view name, bool batch = false);
  // Adds a temporary index "$_IDX_<n>" (never written to the file); returns its name.
  std::string CreateTemporaryIndex(std::string_view fields, std::string_view case_ins_fields,
                                   std::string_view desc_fields);

  // ---- sorting
  // Sorts the index when it is not built.
  void BuildIndex(int32_t index_no);
  // Builds every index that is not built.
  void UpdateAllIndexes();
  // Marks every index not built and builds them all.
  void RebuildAllIndexes();

  // ---- the index file
  // Writes the header, the headers of every index not named "$..." and, when there are
  // records, their arrays; cuts the file there.
  void WriteIndexFile(TAbstractFile& file);
  // Loads the indexes from the file. An unusable file re-creates the automatic indexes
  // (and writes the file unless read-only); arrays written at another ChangeCounter, short
  // or damaged arrays are rebuilt by sorting. Returns false when the indexes were
  // re-created from scratch. The arrays of a consistent file are read from `file` when
  // each is first used (the file must stay open as long as the list; every writing of
  // the file goes through WriteIndexFile, which reads them all first); one found damaged
  // then is sorted instead, and so is every array not read yet.
  bool ReadIndexFile(TAbstractFile& file);
  // Same from the file's bytes (nothing is written back).
  bool LoadIndexes(std::span<const uint8_t> file);
  // The ChangeCounter stored in an index file; false when the file has no header.
  static bool StoredChangeCounter(TAbstractFile& file, int32_t& counter);

  // ---- lookups
  // Position of record `phys` in the index, -1 when it is not there.
  int32_t RecordPosition(int32_t index_no, int32_t phys);
  // Key search over the first `field_count` key fields (-1: all): with `exact`, -1 when no
  // entry equals `key`; otherwise the position found. Among equal entries the first
  // (`last` false) or the last (`last` true). `partial` compares String keys only over
  // the length of the search text.
  int32_t FindKey(const TIndexKey& key, int32_t index_no, bool exact, bool last,
                  int32_t field_count = -1, bool partial = false);
  // Where a record of key `key` would be inserted (0 .. entries).
  int32_t InsertionPosition(int32_t index_no, const TIndexKey& key, int32_t field_count = -1,
                            bool partial = false);

  // ---- maintenance
  // True while at most 100 changes follow each other less than 1000 ms apart.
  bool MaintainIndexesNow();
  // Each returns the record's position in `current_index` afterwards (delete: the
  // position of the record moved into the freed slot, 0 when the last one was deleted).
  int32_t RecordInserted(int32_t current_index);
  int32_t RecordUpdated(int32_t current_index, int32_t phys, const TIndexKeyReader& new_record);
  int32_t RecordDeleted(int32_t current_index, int32_t phys);
  // Every record was removed at once: every array is empty and built.
  void RecordsCleared();
  // A record appended by a bulk copy (a query result being written): RecordInserted, except
  // that once the table holds more than 10 records and every index is built, the appended
  // records are held back: an index takes them when it is next used (its array, a lookup,
  // a build), every index before any change of records or indexes and before the index
  // file is written. They go in all at once, each index sorted once, and exactly where
  // RecordInserted would have put them one after the other (equal keys in the same order).
  void RecordAppended(int32_t current_index);
  // Appended records not yet in every index.
  int32_t PendingAppends() const { return pending_from_ < 0 ? 0 : pending_to_ - pending_from_; }

 private:
  struct TIndex {
    IndexHeaderType header;
    TIndexEntries array;
    bool built = false;
    bool in_file = false;  // built, the array still at file_offset in the index file
    int64_t file_offset = 0;
    int32_t file_count = 0;  // entries of the stored array
    bool behind = false;     // the appended records held back are not in the array yet
  };
  // Reads an array left in the index file (a damaged one: sorts it and every array not
  // read yet).
  void ReadStoredArray(int32_t index_no);

  const TIndex& At(int32_t index_no) const;
  TIndex& At(int32_t index_no);
  const TTableHeaders& Table() const { return source_.IndexTableHeaders(); }
  int32_t RecordCount() const { return Table().header.RecordCount; }
  void ReadKey(const TIndex& index, int32_t phys, TIndexKey& key);
  void ReadKey(const TIndex& index, const TIndexKeyReader& reader, TIndexKey& key);
  // Key of the entry at `pos` compared with `key`.
  int CompareAt(TIndex& index, const TIndexKey& key, int32_t pos, int32_t field_count,
                bool partial);
  int32_t HalvingSearch(TIndex& index, const TIndexKey& key, int32_t field_count, bool partial);
  // Puts the appended records held back into index `index_no` (-1: every index).
  void CatchUp(int32_t index_no = -1);
  // Inserts records `from` .. `to` - 1 into the index (which holds the records before
  // `from`) as RecordInserted would one by one: through the ranks of the key values in
  // `columns` (which holds every key field of the records up to `to`) when the keys are
  // totally ordered, else one by one.
  class TKeyColumns;
  void InsertAppended(TIndex& index, int32_t from, int32_t to, TKeyColumns& columns);
  int32_t PositionOf(TIndex& index, int32_t phys, const TIndexKey& key);
  void Sort(TIndex& index, int32_t index_no);
  // Indexes to maintain for a change; builds those not built where the rules say so.
  std::vector<bool> PrepareMaintenance(int32_t current_index, int32_t records_before);
  void RewriteFile(bool batch);
  void Report(int32_t index_no, int32_t percent);
  int32_t AddChecked(IndexHeaderType header, bool batch);

  TIndexRecordSource& source_;
  std::vector<TIndex> indexes_;
  TAbstractFile* file_ = nullptr;
  TAbstractFile* stored_arrays_ = nullptr;  // the file arrays not read yet are in
  bool read_only_ = false;
  bool automatic_when_none_read_ = false;
  bool table_open_ = true;
  TIndexProgress progress_;
  bool progress_enabled_ = true;
  std::function<int64_t()> ticks_;
  std::function<uint32_t()> random_;
  int64_t last_change_tick_ = 0;
  int32_t quick_changes_ = 0;
  bool any_change_ = false;
  TIndexKey scratch_;          // the entry key of a comparison, reused
  int32_t pending_from_ = -1;  // first appended record not in the indexes; -1 none
  int32_t pending_to_ = 0;     // one past the last such record
};

// Splits "a;b;c" into names (blanks around each trimmed, empty items dropped).
std::vector<std::string> SplitIndexFieldList(std::string_view list);

}  // namespace hv
