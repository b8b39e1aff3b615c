#include "platform/qt/QtInstance.h"

#include <QLocalSocket>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {
namespace {

// The holder is between taking the lock and listening, or on its way out:
// a later start tries again for this long.
constexpr auto AnswerTimeout = std::chrono::seconds(5);
constexpr auto RetryInterval = std::chrono::milliseconds(50);

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

QtFolderInstance::QtFolderInstance(std::string runtimeDir, std::function<void()> onAnotherStart)
    : FRuntimeDir(std::move(runtimeDir)), FOnAnotherStart(std::move(onAnotherStart))
{
    QObject::connect(&FServer, &QLocalServer::newConnection, [this] {
        while (QLocalSocket* connection = FServer.nextPendingConnection()) {
            delete connection;
            FOnAnotherStart();
        }
    });
}

QtFolderInstance::~QtFolderInstance()
{
    // The socket goes first: a start that finds neither the lock nor the
    // socket tries again and takes the folder.
    FServer.close();
    if (FLock >= 0)
        close(FLock);
}

bool QtFolderInstance::Take()
{
    struct stat folder {};
    if (stat(".", &folder) != 0)
        Fail("cannot look at the current directory");
    const std::string name =
        FRuntimeDir + "/tokotoko-bell-" + std::to_string(folder.st_dev) + "-" + std::to_string(folder.st_ino);
    const std::string lockPath = name + ".lock";
    FLock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FLock < 0)
        Fail("cannot open " + lockPath);
    const QString socketPath = QString::fromStdString(name + ".socket");
    const auto deadline = std::chrono::steady_clock::now() + AnswerTimeout;
    for (;;) {
        if (flock(FLock, LOCK_EX | LOCK_NB) == 0) {
            Listen(socketPath);
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            Fail("cannot lock " + lockPath);
        QLocalSocket holder;
        holder.connectToServer(socketPath);
        if (holder.waitForConnected(static_cast<int>(std::chrono::milliseconds(AnswerTimeout).count())))
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("another copy runs in this folder and does not answer at " +
                                     socketPath.toStdString());
        std::this_thread::sleep_for(RetryInterval);
    }
}

void QtFolderInstance::Listen(const QString& socketPath)
{
    QLocalServer::removeServer(socketPath);
    FServer.setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer.listen(socketPath))
        throw std::runtime_error("cannot listen at " + socketPath.toStdString() + ": " +
                                 FServer.errorString().toStdString());
}

}  // namespace vcl
