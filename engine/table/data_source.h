// TDataSource and TDataLink: how views and detail datasets follow a dataset.
//
// A dataset notifies every TDataSource attached to it; a data source passes each
// notification to its TDataLink objects and to its own std::function events. A view (a
// grid, an edit box) or a detail dataset derives from TDataLink, overrides the callbacks it
// needs and attaches itself to a data source:
//
//   TDataSource source;
//   source.SetDataSet(&table);
//   class TTitleView : public TDataLink {
//     void DataSetScrolled(int distance) override { repaint(); }
//   } view;
//   view.SetDataSource(&source);
//
// Lifetimes: nothing here owns anything. A data source detaches from its dataset and its
// links when destroyed, a link from its data source, and a dataset from its data sources,
// so the objects may be destroyed in any order.
//
// Notifications (all with the dataset's new state already in place):
//   ActiveChanged     the dataset was opened or closed.
//   DataSetScrolled   the current record changed by navigation (First, Next, Locate, a
//                     bookmark, RecNo, ...); `distance` is new position - old position.
//   DataSetChanged    the content or order changed (post, delete, insert, cancel,
//                     refresh, master-detail follow, EnableControls after a batch).
//   RecordChanged     a field of the current (edit) record was assigned; field is the one
//                     assigned, nullptr for the whole record.
//   StateChanged      the dataset's state changed (browse -> edit, insert -> browse, ...).
//   UpdateData        the dataset is about to post: a control writes its pending edit into
//                     the field now.
//   CheckBrowseMode   the dataset is about to move, post, cancel, delete or refresh: a
//                     detail posts its pending changes (or drops them when unchanged).
//
// While the dataset's controls are disabled (TDataSet::DisableControls) the first five are
// held back from links whose FollowsWhileDisabled() is false; EnableControls then sends
// one ActiveChanged (when the dataset was opened or closed meanwhile) or one
// DataSetChanged. UpdateData and CheckBrowseMode always go through, so pending edits are
// never lost, and master-detail links always follow.
#pragma once

#include <functional>
#include <vector>

namespace hv {

class TDataSet;
class TDataSource;
class TField;
enum class TDataSetState;

class TDataLink {
 public:
  TDataLink() = default;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;
  virtual ~TDataLink();

  // Attaches to `source` (nullptr detaches).
  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  // The data source's dataset, nullptr without one.
  TDataSet* DataSet() const;
  // True when the data source is enabled and its dataset is open.
  bool Active() const;

  // Callbacks; see the file comment. Defaults do nothing.
  virtual void ActiveChanged() {}
  virtual void DataSetScrolled(int /*distance*/) {}
  virtual void DataSetChanged() {}
  virtual void RecordChanged(TField* /*field*/) {}
  virtual void StateChanged() {}
  virtual void UpdateData() {}
  virtual void CheckBrowseMode() {}
  // True for links that must follow the dataset even while its controls are disabled
  // (master-detail links).
  virtual bool FollowsWhileDisabled() const { return false; }

 private:
  friend class TDataSource;
  TDataSource* source_ = nullptr;
};

class TDataSource {
 public:
  TDataSource() = default;
  explicit TDataSource(TDataSet* dataset) { SetDataSet(dataset); }
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;
  ~TDataSource();

  void SetDataSet(TDataSet* dataset);
  TDataSet* DataSet() const { return dataset_; }
  // A disabled source passes nothing on and its links report Active() false; enabling it
  // again sends ActiveChanged.
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }
  // The dataset's state, inactive without a dataset.
  TDataSetState State() const;
  const std::vector<TDataLink*>& Links() const { return links_; }

  // Events beside the links: a field of the current record changed or the record
  // changed (field nullptr: scroll, data set change, activation); the state changed; the
  // dataset is about to post.
  std::function<void(TDataSource&, TField*)> OnDataChange;
  std::function<void(TDataSource&)> OnStateChange;
  std::function<void(TDataSource&)> OnUpdateData;

 private:
  friend class TDataLink;
  friend class TDataSet;
  enum class TNotice { kActive, kScrolled, kChanged, kRecord, kState, kUpdateData, kCheckBrowse };
  // Passes a notice to links (`only_followers`: only links that follow while disabled)
  // and events.
  void Notify(TNotice notice, int distance, TField* field, bool only_followers);
  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link);

  TDataSet* dataset_ = nullptr;
  bool enabled_ = true;
  std::vector<TDataLink*> links_;
};

}  // namespace hv
