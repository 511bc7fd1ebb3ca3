// Keeps a second copy of the program from starting.
//
// The first copy listens on a local socket whose name is derived from the user and the
// directory of the executable; a later copy connects, asks the first to raise itself and ends.
// A lock file serialises the check-and-listen step, so two copies starting together cannot both
// become the first, and a socket left behind by a crashed copy is removed.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <memory>

namespace hv {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // key: identifies the group of copies that exclude each other; see DefaultInstanceKey.
  explicit SingleInstance(const QString& key, QObject* parent = nullptr);
  ~SingleInstance() override;

  // The key for this user and this executable directory.
  static QString DefaultInstanceKey(const QString& exe_dir);

  // Either asks a running copy to raise itself and returns false (this copy must end), or
  // becomes the running copy and returns true.
  bool Claim();

  QString ServerName() const { return server_name_; }

 signals:
  // A later copy asked this one to come to the front.
  void raiseRequested();

 private:
  // Connects to a running copy and hands it the raise request; true when one answered.
  bool AskRunningCopyToRaise() const;
  void OnNewConnection();

  QString server_name_;
  QString lock_path_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace hv
