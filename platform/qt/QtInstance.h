// One running copy of the program per list folder.
//
// Two copies started in one folder would ring twice for one bus. A folder
// is known by its identity, the device and inode of the current directory,
// so every path to it names the same folder. In the user's runtime
// directory ($XDG_RUNTIME_DIR) the copy holding an flock on
// tokotoko-bell-<dev>-<ino>.lock is the folder's copy, and it listens on
// the local socket tokotoko-bell-<dev>-<ino>.socket; a later start that
// finds the lock taken connects to that socket, writes its activation
// token there (the window system's leave to bring a window to the front;
// nothing when it has none) and closes it: that is all it says. The holder
// reads what each says without waiting for it, for a fifth of a second at
// most and for a few at once, so a start that says nothing and keeps its
// connection open, or a flood of them, holds nothing up. Nothing is
// written into the list folder. The holder removes the socket and then the
// lock file when it ends, before it lets go of the lock, also when it ends
// by exit() without its destructors (Qt's way out when the display's
// connection breaks); a start that got the lock of a file removed meanwhile sees that
// the name no longer leads to it and tries again. The lock goes with its
// process however that ends, and the next holder replaces a socket file
// that a crashed copy left behind. The lock file is never opened through
// a symbolic link.
//
// This class only finds out and reports: the holder runs a callback for
// each later start, with its token, from Qt's event loop; what happens
// then is for others to decide.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/un.h>

class QSocketNotifier;
class QTimer;

namespace vcl {

class QtFolderInstance {
public:
    // `runtimeDir` holds the lock and the socket; `startToken` gives this
    // start's activation token, asked for only when another copy holds
    // the folder.
    QtFolderInstance(std::string runtimeDir, std::function<void(const std::string& token)> onAnotherStart,
                     std::function<std::string()> startToken = {});
    ~QtFolderInstance();
    QtFolderInstance(const QtFolderInstance&) = delete;
    QtFolderInstance& operator=(const QtFolderInstance&) = delete;

    // Takes the current directory for this process, or tells the copy that
    // holds it of this start. True when this process holds it now, false
    // when another copy does and has been told. Throws std::runtime_error
    // when the lock cannot be made, or when its holder does not answer
    // within a few seconds.
    bool Take();

private:
    sockaddr_un SocketAddress(const std::string& name);
    void Listen(const std::string& socketPath, const sockaddr_un& address);
    // A later start, connected, still saying its token.
    struct Caller {
        int Connection;
        std::string Token;
        std::int64_t Since;  // steady clock, ms
    };
    void AnswerStarts();
    void ReadCallers();
    // Reports the caller's start with what it said, and lets it go.
    std::vector<Caller>::iterator Tell(std::vector<Caller>::iterator caller);
    void RemoveFiles();

    std::string FRuntimeDir;
    std::function<void(const std::string&)> FOnAnotherStart;
    std::function<std::string()> FStartToken;
    int FLock = -1;
    int FRuntimeFolder = -1;  // opened when the socket's path is too long for its address
    int FListener = -1;
    std::string FLockPath;    // removed when the copy ends
    std::string FSocketPath;  // removed when the copy ends
    std::unique_ptr<QSocketNotifier> FStarts;
    std::vector<Caller> FCallers;
    std::unique_ptr<QTimer> FCallerWait;  // reads the callers again
};

}  // namespace vcl
