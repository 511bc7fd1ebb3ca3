// TFileSearch: the "Start" search of the add dialogs' " Options " page. It looks for the files
// matching a mask in a directory and, recursively, in every directory below it, a slice of
// the tree at a time from the event loop, so the window keeps painting and answering keys
// while a large tree is searched.
//
//   TFileSearch search;
//   connect(&search, &TFileSearch::Found, list, [&](const QString& path) { ... });
//   connect(&search, &TFileSearch::Finished, this, [&](int count, bool stopped) { ... });
//   search.Start("/home/ann", "*.txt");
//
// Entries whose names start with "." are skipped (files and directories alike), and so are
// everything but regular files: sockets, pipes and devices (the "system files"). Symbolic
// links to directories are never followed, so a link back up the tree cannot make the search
// run for ever; a link to a file is listed like the file. A mask may hold several patterns
// separated by ";" ("*.txt;*.doc"); letters match without regard to case, as the program's
// users are used to. Directories that cannot be read are passed over.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>

class QTimer;

namespace hv {

class TFileSearch final : public QObject {
  Q_OBJECT

 public:
  // How long one slice of the search may run before the event loop gets its turn.
  static constexpr int kSliceMs = 15;

  explicit TFileSearch(QObject* parent = nullptr);
  ~TFileSearch() override;

  // Starts a new search (a search under way is stopped first, without Finished). Found and
  // Finished arrive from the event loop, never from inside Start.
  void Start(const QString& directory, const QString& mask);
  // Stops a search under way; Finished then reports the files found so far with stopped set.
  void Stop();
  bool Running() const { return running_; }
  int Count() const { return count_; }
  // The directory being searched (for progress texts).
  const QString& CurrentDirectory() const { return current_; }

  // The patterns of a mask: split at ";", blanks trimmed, empty parts dropped.
  static QStringList Patterns(const QString& mask);

 signals:
  // One matching file, with its full path.
  void Found(const QString& path);
  // A directory is about to be searched.
  void Progress(const QString& directory, int count);
  void Finished(int count, bool stopped);

 private:
  void Step();
  void SearchDirectory(const QString& directory);

  QTimer* timer_;
  QStringList patterns_;
  std::deque<QString> pending_;  // directories still to search, depth first
  QString current_;
  int count_ = 0;
  bool running_ = false;
};

}  // namespace hv
