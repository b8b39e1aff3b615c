#include "platform/qt/QtInstance.h"

#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

sockaddr_un SocketAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("the socket path is too long: " + path);
    path.copy(address.sun_path, path.size());
    return address;
}

// True when a copy listens at `path` and has taken the connection.
bool Connect(const std::string& path)
{
    const sockaddr_un address = SocketAddress(path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        Fail("cannot make a socket");
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

}  // namespace

QtFolderInstance::QtFolderInstance(std::string runtimeDir, std::function<void()> onAnotherStart)
    : FRuntimeDir(std::move(runtimeDir)), FOnAnotherStart(std::move(onAnotherStart))
{
}

QtFolderInstance::~QtFolderInstance()
{
    // The socket goes first: a start that finds neither the lock nor the
    // socket tries again and takes the folder.
    FStarts.reset();
    if (FListener >= 0) {
        close(FListener);
        unlink(FSocketPath.c_str());
    }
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
    const std::string socketPath = name + ".socket";
    const auto deadline = std::chrono::steady_clock::now() + AnswerTimeout;
    for (;;) {
        if (flock(FLock, LOCK_EX | LOCK_NB) == 0) {
            Listen(socketPath);
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            Fail("cannot lock " + lockPath);
        if (Connect(socketPath))
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("another copy runs in this folder and does not answer at " + socketPath);
        std::this_thread::sleep_for(RetryInterval);
    }
}

void QtFolderInstance::Listen(const std::string& socketPath)
{
    // A socket file left by a copy that crashed is replaced; the lock says
    // no copy listens there now.
    unlink(socketPath.c_str());
    const sockaddr_un address = SocketAddress(socketPath);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        Fail("cannot make a socket");
    FListener = listener;
    FSocketPath = socketPath;
    if (bind(FListener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(socketPath.c_str(), 0600) != 0 || listen(FListener, SOMAXCONN) != 0)
        Fail("cannot listen at " + socketPath);
    FStarts = std::make_unique<QSocketNotifier>(FListener, QSocketNotifier::Read);
    QObject::connect(FStarts.get(), &QSocketNotifier::activated, [this] { AnswerStarts(); });
}

void QtFolderInstance::AnswerStarts()
{
    for (int connection; (connection = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        close(connection);
        FOnAnotherStart();
    }
}

}  // namespace vcl
