/*
 * Keeps the two-way registration between data links, data sources and datasets, and fans each
 * dataset notice out from a source to its links and then to its own events. A link and its source
 * each point at the other: AddLink and RemoveLink keep links_ and the link's source_ in step, and
 * each destructor clears the other side. Notify and SetEnabled walk a snapshot of the links so
 * callbacks may attach or detach links meanwhile.
 */
#include "engine/table/data_source.h"

#include <algorithm>

#include "engine/table/dataset.h"

namespace hv {

TDataLink::~TDataLink() {
  // Detaching through SetDataSource takes this link off the source's list, so the source keeps no
  // pointer to it afterwards.
  SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* source) {
  // Attaching to the current source again returns early, so a link is not listed twice by the same
  // source.
  if (source == source_) return;
  if (source_ != nullptr) source_->RemoveLink(this);
  source_ = nullptr;
  // AddLink both lists the link and sets source_ to the new source.
  if (source != nullptr) source->AddLink(this);
}

TDataSet* TDataLink::DataSet() const {
  return source_ == nullptr ? nullptr : source_->DataSet();
}

bool TDataLink::Active() const {
  // For example, an enabled source whose dataset is set but closed gives false.
  return source_ != nullptr && source_->Enabled() && source_->DataSet() != nullptr &&
         source_->DataSet()->Active();
}

TDataSource::~TDataSource() {
  SetDataSet(nullptr);
  // Links are only unhooked here, not called, so each keeps working with no source.
  for (TDataLink* link : links_) link->source_ = nullptr;
  links_.clear();
}

void TDataSource::SetDataSet(TDataSet* dataset) {
  if (dataset == dataset_) return;
  if (dataset_ != nullptr) dataset_->RemoveDataSource(this);
  dataset_ = dataset;
  if (dataset_ != nullptr) dataset_->AddDataSource(this);
  // A disabled source sends nothing here; enabling it later sends ActiveChanged through SetEnabled
  // instead.
  if (enabled_) Notify(TNotice::kActive, 0, nullptr, false);
}

void TDataSource::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Links see the source switch on or off as an activation change.
  std::vector<TDataLink*> links = links_;
  // Only link callbacks run on a switch; OnStateChange and OnDataChange are not fired here.
  for (TDataLink* link : links) {
    if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->ActiveChanged();
  }
}

TDataSetState TDataSource::State() const {
  return dataset_ == nullptr ? TDataSetState::dsInactive : dataset_->State();
}

void TDataSource::AddLink(TDataLink* link) {
  links_.push_back(link);
  // The caller detaches the link from any earlier source first, as SetDataSource does.
  link->source_ = this;
}

void TDataSource::RemoveLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  link->source_ = nullptr;
}

void TDataSource::Notify(TNotice notice, int distance, TField* field, bool only_followers) {
  if (!enabled_) return;
  // A callback may attach or detach links: walk a copy and skip links gone meanwhile.
  std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) {
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) continue;
    // only_followers is set when the dataset holds this notice back during DisableControls.
    if (only_followers && !link->FollowsWhileDisabled()) continue;
    switch (notice) {
      case TNotice::kActive:
        link->ActiveChanged();
        break;
      case TNotice::kScrolled:
        link->DataSetScrolled(distance);
        break;
      case TNotice::kChanged:
        link->DataSetChanged();
        break;
      case TNotice::kRecord:
        link->RecordChanged(field);
        break;
      case TNotice::kState:
        link->StateChanged();
        break;
      case TNotice::kUpdateData:
        link->UpdateData();
        break;
      case TNotice::kCheckBrowse:
        link->CheckBrowseMode();
        break;
    }
  }
  // Held notices skip the events; EnableControls later sends one summary notice that reaches them.
  if (only_followers) return;
  switch (notice) {
    // Activation reports both a state and a data change, with a null field for the whole record.
    case TNotice::kActive:
      if (OnStateChange) OnStateChange(*this);
      if (OnDataChange) OnDataChange(*this, nullptr);
      break;
    case TNotice::kScrolled:
    case TNotice::kChanged:
      if (OnDataChange) OnDataChange(*this, nullptr);
      break;
    case TNotice::kRecord:
      if (OnDataChange) OnDataChange(*this, field);
      break;
    case TNotice::kState:
      if (OnStateChange) OnStateChange(*this);
      break;
    case TNotice::kUpdateData:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    case TNotice::kCheckBrowse:
      break;
  }
}

}  // namespace hv
