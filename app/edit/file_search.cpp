#include "app/edit/file_search.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

namespace hv {

TFileSearch::TFileSearch(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  timer_->setInterval(0);
  connect(timer_, &QTimer::timeout, this, &TFileSearch::Step);
}

TFileSearch::~TFileSearch() = default;

QStringList TFileSearch::Patterns(const QString& mask) {
  QStringList patterns;
  for (const QString& part : mask.split(QLatin1Char(';'))) {
    const QString pattern = part.trimmed();
    if (!pattern.isEmpty()) patterns << pattern;
  }
  return patterns;
}

void TFileSearch::Start(const QString& directory, const QString& mask) {
  timer_->stop();
  patterns_ = Patterns(mask);
  pending_.clear();
  pending_.push_back(QDir::cleanPath(directory));
  current_.clear();
  count_ = 0;
  running_ = true;
  timer_->start();
}

void TFileSearch::Stop() {
  if (!running_) return;
  timer_->stop();
  pending_.clear();
  running_ = false;
  emit Finished(count_, true);
}

void TFileSearch::Step() {
  QElapsedTimer slice;
  slice.start();
  while (running_ && !pending_.empty() && slice.elapsed() < kSliceMs) {
    current_ = pending_.front();
    pending_.pop_front();
    emit Progress(current_, count_);
    SearchDirectory(current_);
  }
  if (running_ && pending_.empty()) {
    timer_->stop();
    running_ = false;
    emit Finished(count_, false);
  }
}

void TFileSearch::SearchDirectory(const QString& directory) {
  QDir dir(directory);
  // Hidden entries are asked for so that the name test below decides alone: on this system
  // "hidden" means a name that starts with ".", which is exactly what is skipped. Without
  // QDir::CaseSensitive the name filters ignore case.
  constexpr QDir::Filter hidden = QDir::Hidden;
  if (!patterns_.isEmpty()) {
    dir.setNameFilters(patterns_);
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
      if (file.fileName().startsWith(QLatin1Char('.'))) continue;
      // Only regular files (or links to them): no pipes, sockets or devices.
      if (!file.isFile()) continue;
      ++count_;
      emit Found(file.absoluteFilePath());
      if (!running_) return;  // a receiver stopped the search
    }
  }
  QDir subdirs(directory);
  const QFileInfoList children = subdirs.entryInfoList(
      QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | hidden, QDir::Name | QDir::IgnoreCase);
  // Depth first, in name order: the children go to the front in their own order.
  for (auto it = children.crbegin(); it != children.crend(); ++it) {
    if (it->fileName().startsWith(QLatin1Char('.')) || it->isSymLink()) continue;
    pending_.push_front(it->absoluteFilePath());
  }
}

}  // namespace hv
