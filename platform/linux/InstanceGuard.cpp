// One open copy per store on Linux: a file lock that the kernel drops with its holder, keyed on
// the store's real path, and a local socket through which a later start reaches the first.
#include "platform/InstanceGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/linux/StorePaths.h"

namespace orvane {

namespace {

// How long a later start keeps trying to reach the first, which may be starting up itself.
constexpr int kPatienceMs = 5000;
constexpr int kRetryMs = 50;

constexpr char kRequest[] = "forward\n";
constexpr char kDone[] = "done\n";

// Links followed and dots resolved, so that every spelling of one file shares one lock; the
// part of the path that does not exist yet is taken as written.
std::string RealStorePath() {
    const std::string path = UserStorePath();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    const std::filesystem::path real = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.string() : real.string();
}

// The lock's and the socket's common name, in the user's runtime folder, which only the user
// can enter: the user and a digest of the store's real path, short enough for a socket's name.
QString BaseName() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) return {};
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(RealStorePath()),
                                                       QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(32);
    return folder +
           QStringLiteral("/orvane-config-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

// Asks the copy listening at `name` to come forward; true once it says it has.
bool AskForward(const QString& name, int patienceMs) {
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(patienceMs)) return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(patienceMs)) return false;
    while (!socket.canReadLine()) {
        const qint64 left = patienceMs - clock.elapsed();
        if (left <= 0 || !socket.waitForReadyRead(static_cast<int>(left))) return false;
    }
    return socket.readLine() == kDone;
}

class LinuxInstanceGuard final : public InstanceGuard {
  public:
    explicit LinuxInstanceGuard(std::function<void()> bringForward)
        : bringForward_(std::move(bringForward)) {}

    ~LinuxInstanceGuard() override {
        // The socket goes before the lock, so that no later start meets a holder that is gone.
        server_.reset();
        if (lock_ >= 0) ::close(lock_);
    }

    LinuxInstanceGuard(const LinuxInstanceGuard&) = delete;
    LinuxInstanceGuard& operator=(const LinuxInstanceGuard&) = delete;

    InstanceClaim Claim() override {
        const QString base = BaseName();
        if (base.isEmpty()) return InstanceClaim::Claimed;
        // Never inherited: a browser started from the program must not keep the claim alive.
        const int lock = ::open(QString(base + QStringLiteral(".lock")).toLocal8Bit().constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0) return InstanceClaim::Claimed;
        const QString socketName = base + QStringLiteral(".socket");
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // Tried again each round: the first copy may end while this one waits for it.
            if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
                lock_ = lock;
                Listen(socketName);
                return InstanceClaim::Claimed;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                ::close(lock);
                return InstanceClaim::Claimed;
            }
            // The first may have its lock but not its socket yet, or have been killed a moment
            // ago and left its socket behind: both refuse at once, and the next round retries.
            const qint64 left = kPatienceMs - clock.elapsed();
            if (left > 0 && AskForward(socketName, static_cast<int>(left))) {
                ::close(lock);
                return InstanceClaim::FirstBroughtForward;
            }
            if (clock.elapsed() >= kPatienceMs) {
                ::close(lock);
                return InstanceClaim::FirstUnreachable;
            }
            QThread::msleep(kRetryMs);
        }
    }

  private:
    void Listen(const QString& name) {
        server_ = std::make_unique<QLocalServer>();
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        // A killed holder leaves its socket file; only the lock's holder ever touches it.
        QLocalServer::removeServer(name);
        if (!server_->listen(name)) {
            // Later starts then find no one to ask and say that the program is open.
            server_.reset();
            return;
        }
        QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(),
                         [this] { AcceptRequests(); });
    }

    void AcceptRequests() {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket,
                             &QLocalSocket::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine()) return;
                if (socket->readLine() == kRequest) {
                    if (bringForward_) bringForward_();
                    socket->write(kDone);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    }

    std::function<void()> bringForward_;
    int lock_ = -1;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace

std::unique_ptr<InstanceGuard> OpenInstanceGuard(InstanceGuardOptions options) {
    return std::make_unique<LinuxInstanceGuard>(std::move(options.bringForward));
}

}  // namespace orvane
