// One open copy per store on Linux: file locks that the kernel drops with their holder, keyed on
// the file the store's path reaches, and local sockets through which a later start reaches the
// first.
#include "platform/InstanceGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
#include <string>
#include <system_error>
#include <vector>

#include "platform/linux/StorePaths.h"

namespace orvane {

namespace {

// How long a later start keeps trying to reach the first, which may be starting up itself.
constexpr int kPatienceMs = 5000;
constexpr int kRetryMs = 50;

constexpr char kRequest[] = "forward\n";
constexpr char kDone[] = "done\n";

// The file the store's path reaches, or will reach once made: every link followed, a dangling one
// to where it points, as its folder's real path and its name. So every spelling of one file, and
// a link to a file not made yet, share one lock.
std::string ReachedStorePath() {
    std::error_code error;
    std::filesystem::path current = std::filesystem::absolute(UserStorePath(), error);
    if (error) return UserStorePath();
    // As the system does, a chain of links ends after 40.
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(current, error); ++hops) {
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) break;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(current.parent_path(), error);
    return error ? current.lexically_normal().string() : (folder / current.filename()).string();
}

// The names a claim locks: the file the path reaches; and, when that file is there, the file
// itself (device and inode), which a hard link or a bind mount reaches by another path.
std::vector<std::string> StoreKeys() {
    std::vector<std::string> keys{"path " + ReachedStorePath()};
    struct stat file {};
    if (::stat(UserStorePath().c_str(), &file) == 0) {
        keys.push_back("file " + std::to_string(file.st_dev) + ":" + std::to_string(file.st_ino));
    }
    return keys;
}

// The lock's and the socket's common name for one key, in the user's runtime folder, which only
// the user can enter: the user and a digest of the key, short enough for a socket's name.
QString BaseName(const QString& folder, const std::string& key) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256)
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
        // The sockets go before the locks, so that no later start meets a holder that is gone.
        servers_.clear();
        for (const int lock : locks_) ::close(lock);
    }

    LinuxInstanceGuard(const LinuxInstanceGuard&) = delete;
    LinuxInstanceGuard& operator=(const LinuxInstanceGuard&) = delete;

    InstanceClaim Claim() override {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder.isEmpty()) return InstanceClaim::Claimed;
        std::vector<QString> bases;
        for (const std::string& key : StoreKeys()) bases.push_back(BaseName(folder, key));
        std::vector<int> locks;
        const auto closeAll = [&locks] {
            for (const int lock : locks) ::close(lock);
        };
        for (const QString& base : bases) {
            // Never inherited: a browser started from the program must not keep the claim alive.
            const int lock =
                ::open(QString(base + QStringLiteral(".lock")).toLocal8Bit().constData(),
                       O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (lock < 0) {
                closeAll();
                return InstanceClaim::Claimed;
            }
            locks.push_back(lock);
        }
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // All or none, tried again each round: the first copy may end while this one waits.
            std::size_t held = 0;
            while (held < locks.size() && ::flock(locks[held], LOCK_EX | LOCK_NB) == 0) ++held;
            if (held == locks.size()) {
                locks_ = locks;
                for (const QString& base : bases) Listen(base + QStringLiteral(".socket"));
                return InstanceClaim::Claimed;
            }
            const bool busy = errno == EWOULDBLOCK || errno == EINTR;
            for (std::size_t i = 0; i < held; ++i) ::flock(locks[i], LOCK_UN);
            if (!busy) {
                closeAll();
                return InstanceClaim::Claimed;
            }
            // The copy that holds the lock listens beside it. It may have its lock but not its
            // socket yet, or have been killed a moment ago and left its socket behind: both
            // refuse at once, and the next round retries.
            const QString socketName = bases[held] + QStringLiteral(".socket");
            const qint64 left = kPatienceMs - clock.elapsed();
            if (left > 0 && AskForward(socketName, static_cast<int>(left))) {
                closeAll();
                return InstanceClaim::FirstBroughtForward;
            }
            if (clock.elapsed() >= kPatienceMs) {
                closeAll();
                return InstanceClaim::FirstUnreachable;
            }
            QThread::msleep(kRetryMs);
        }
    }

  private:
    void Listen(const QString& name) {
        auto server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        // A killed holder leaves its socket file; only the lock's holder ever touches it.
        QLocalServer::removeServer(name);
        // Should it fail, later starts find no one to ask and say that the program is open.
        if (!server->listen(name)) return;
        QLocalServer* listening = server.get();
        QObject::connect(listening, &QLocalServer::newConnection, listening,
                         [this, listening] { AcceptRequests(*listening); });
        servers_.push_back(std::move(server));
    }

    void AcceptRequests(QLocalServer& server) {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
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
    std::vector<int> locks_;
    std::vector<std::unique_ptr<QLocalServer>> servers_;
};

}  // namespace

std::unique_ptr<InstanceGuard> OpenInstanceGuard(InstanceGuardOptions options) {
    return std::make_unique<LinuxInstanceGuard>(std::move(options.bringForward));
}

}  // namespace orvane
