#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>

namespace hv {

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr int kLockTimeoutMs = 10000;
constexpr char kRaiseRequest[] = "raise\n";
}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent) {
  const QByteArray digest =
      QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
  server_name_ = QStringLiteral("hintvault-") + QString::fromLatin1(digest);
  lock_path_ = QDir::temp().filePath(server_name_ + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::DefaultInstanceKey(const QString& exe_dir) {
  return QDir::homePath() + QLatin1Char('\n') + QDir::cleanPath(exe_dir);
}

bool SingleInstance::AskRunningCopyToRaise() const {
  QLocalSocket socket;
  socket.connectToServer(server_name_);
  if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
  socket.write(kRaiseRequest);
  socket.waitForBytesWritten(kConnectTimeoutMs);
  // Wait for the running copy to take the request and hang up.
  socket.waitForDisconnected(kConnectTimeoutMs);
  return true;
}

bool SingleInstance::Claim() {
  if (AskRunningCopyToRaise()) return false;

  QLockFile lock(lock_path_);
  if (!lock.tryLock(kLockTimeoutMs)) {
    qWarning("Single-instance lock %s is held too long; starting anyway.",
             qUtf8Printable(lock_path_));
  }
  // Another copy may have started listening while this one waited for the lock.
  if (AskRunningCopyToRaise()) return false;

  // Nobody answers: a socket still in place is left over from a copy that ended abnormally.
  QLocalServer::removeServer(server_name_);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(server_name_)) {
    qWarning("Cannot listen on %s: %s", qUtf8Printable(server_name_),
             qUtf8Printable(server_->errorString()));
  }
  connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
  return true;
}

void SingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto take_request = [this, socket] {
      if (!socket->canReadLine()) return;
      const bool raise = socket->readLine().trimmed() == "raise";
      socket->disconnectFromServer();
      if (raise) emit raiseRequested();
    };
    connect(socket, &QLocalSocket::readyRead, this, take_request);
    take_request();  // the request may be buffered already
  }
}

}  // namespace hv
