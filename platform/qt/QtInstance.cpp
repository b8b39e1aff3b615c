#include "platform/qt/QtInstance.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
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

// The longest token read from a later start; the rest is dropped.
constexpr std::size_t TokenLimit = 4096;
// How long the holder waits for a later start to say its token, and how
// many it waits for at once: an older one is told with what it said.
constexpr std::int64_t TokenWaitMs = 200;
constexpr std::size_t MaxCallers = 32;
// How often the callers still saying their tokens are read again.
constexpr int CallerPollMs = 20;

std::int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Writes the token to a connection, as far as the holder takes it.
void SendToken(int connection, const std::string& token)
{
    for (std::size_t sent = 0; sent < token.size();) {
        const ssize_t n = send(connection, token.data() + sent, token.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

// True when a copy listens at `address` and has taken the connection, with
// the token `token()` gives.
bool Connect(const sockaddr_un& address, const std::function<std::string()>& token)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        Fail("cannot make a socket");
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (connected && token)
        SendToken(fd, token());
    close(fd);
    return connected;
}

// The copy this process holds, for an end that runs no destructor: Qt
// calls exit() when the connection to the display breaks (the X server or
// the compositor ended).
QtFolderInstance* holder = nullptr;

}  // namespace

QtFolderInstance::QtFolderInstance(std::string runtimeDir,
                                   std::function<void(const std::string& token)> onAnotherStart,
                                   std::function<std::string()> startToken)
    : FRuntimeDir(std::move(runtimeDir)), FOnAnotherStart(std::move(onAnotherStart)),
      FStartToken(std::move(startToken)), FCallerWait(std::make_unique<QTimer>())
{
    FCallerWait->setSingleShot(true);
    QObject::connect(FCallerWait.get(), &QTimer::timeout, [this] { ReadCallers(); });
}

QtFolderInstance::~QtFolderInstance()
{
    FStarts.reset();
    for (const Caller& caller : FCallers)
        close(caller.Connection);
    RemoveFiles();
    if (holder == this)
        holder = nullptr;
    if (FListener >= 0)
        close(FListener);
    if (FLock >= 0)
        close(FLock);
    if (FRuntimeFolder >= 0)
        close(FRuntimeFolder);
}

void QtFolderInstance::RemoveFiles()
{
    // The socket goes first: a start that finds neither the lock nor the
    // socket tries again and takes the folder. The lock itself goes with
    // its descriptor.
    if (!FSocketPath.empty())
        unlink(FSocketPath.c_str());
    if (!FLockPath.empty())
        unlink(FLockPath.c_str());
    FSocketPath.clear();
    FLockPath.clear();
}

sockaddr_un QtFolderInstance::SocketAddress(const std::string& name)
{
    std::string path = FRuntimeDir + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        // A runtime directory too deep for a socket's address is reached
        // through this process's descriptor of it.
        if (FRuntimeFolder < 0)
            FRuntimeFolder = open(FRuntimeDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (FRuntimeFolder < 0)
            Fail("cannot open " + FRuntimeDir);
        path = "/proc/self/fd/" + std::to_string(FRuntimeFolder) + "/" + name;
        if (path.size() >= sizeof address.sun_path)
            throw std::runtime_error("the socket path is too long: " + path);
    }
    path.copy(address.sun_path, path.size());
    return address;
}

bool QtFolderInstance::Take()
{
    struct stat folder {};
    if (stat(".", &folder) != 0)
        Fail("cannot look at the current directory");
    const std::string name = "tokotoko-bell-" + std::to_string(folder.st_dev) + "-" + std::to_string(folder.st_ino);
    const std::string lockPath = FRuntimeDir + "/" + name + ".lock";
    const std::string socketPath = FRuntimeDir + "/" + name + ".socket";
    const sockaddr_un socketAddress = SocketAddress(name + ".socket");
    const auto deadline = std::chrono::steady_clock::now() + AnswerTimeout;
    for (;;) {
        if (FLock < 0)
            FLock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (FLock < 0)
            Fail("cannot open " + lockPath);
        if (flock(FLock, LOCK_EX | LOCK_NB) == 0) {
            // The holder before may have removed the file as it ended.
            struct stat held {}, named {};
            if (fstat(FLock, &held) == 0 && lstat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino) {
                FLockPath = lockPath;
                Listen(socketPath, socketAddress);
                static const bool removedAtExit = std::atexit([] {
                    if (holder)
                        holder->RemoveFiles();
                }) == 0;
                (void)removedAtExit;
                holder = this;
                return true;
            }
            close(FLock);
            FLock = -1;
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            Fail("cannot lock " + lockPath);
        if (Connect(socketAddress, FStartToken))
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("another copy runs in this folder and does not answer at " + socketPath);
        std::this_thread::sleep_for(RetryInterval);
    }
}

void QtFolderInstance::Listen(const std::string& socketPath, const sockaddr_un& address)
{
    // A socket file left by a copy that crashed is replaced; the lock says
    // no copy listens there now.
    unlink(socketPath.c_str());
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
    // A backlog at a time: a flood of starts that never stops leaves the
    // event loop its turns.
    for (int taken = 0; taken < SOMAXCONN; ++taken) {
        const int connection = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            break;
        if (FCallers.size() == MaxCallers)
            Tell(FCallers.begin());
        FCallers.push_back({connection, {}, SteadyMs()});
    }
    ReadCallers();
}

void QtFolderInstance::ReadCallers()
{
    // Nothing waits here: each caller's token is read as far as it has come.
    const std::int64_t now = SteadyMs();
    for (auto caller = FCallers.begin(); caller != FCallers.end();) {
        char buffer[512];
        ssize_t n = -1;
        while (caller->Token.size() < TokenLimit && (n = recv(caller->Connection, buffer, sizeof buffer, 0)) > 0)
            caller->Token.append(buffer, static_cast<std::size_t>(n));
        const bool said = caller->Token.size() >= TokenLimit || n == 0 || (errno != EAGAIN && errno != EINTR);
        caller = said || now - caller->Since >= TokenWaitMs ? Tell(caller) : std::next(caller);
    }
    if (!FCallers.empty())
        FCallerWait->start(CallerPollMs);
}

std::vector<QtFolderInstance::Caller>::iterator QtFolderInstance::Tell(std::vector<Caller>::iterator caller)
{
    close(caller->Connection);
    std::string token = std::move(caller->Token);
    token.resize(std::min(token.size(), TokenLimit));
    const auto next = FCallers.erase(caller);
    FOnAnotherStart(token);
    return next;
}

}  // namespace vcl
