// The claim on Linux: an open-file-description write lock on tavrin.ini itself and on a lock file
// named after its real path in a folder of the user's own, and a socket beside that lock file on
// which the running clock hears that another start asked for it.
#include "single_instance.h"

#ifdef __linux__
#include "file_replace.h"
#include "settings.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// How long a start waits for the running clock to answer. A clock that is alive answers from its
// event loop within a moment; this leaves room for a machine that is busy.
constexpr auto kAnswerWait = std::chrono::seconds(2);

enum class Lock
{
    Taken,
    HeldByWriter, // another open file holds a write lock: a clock
    HeldByReader, // only read locks are in the way: not a clock, anyone who can read the file may hold one
    Failed
};

// A write lock on the whole file that belongs to this open file, not to the process: it is not
// lost when some other code of the process opens and closes the same file.
Lock LockWhole(int fd)
{
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return Lock::Taken;
    if (errno != EAGAIN && errno != EACCES)
        return Lock::Failed;
    struct flock holder
    {
    };
    holder.l_type = F_WRLCK;
    holder.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_GETLK, &holder) == 0 && holder.l_type == F_RDLCK)
        return Lock::HeldByReader;
    return Lock::HeldByWriter;
}

void Close(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

wxString SystemError(int error)
{
    return wxString(strerror(error), wxConvLocal);
}

// The address of a socket in a folder open as dirFd. Through /proc when the path is too long.
bool AddressIn(int dirFd, const std::string& dirPath, const std::string& name, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::string path = dirPath + "/" + name;
    if (path.size() >= sizeof(address.sun_path))
        path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Asks the clock that listens at address to come forward. True once it answered that it did.
bool AskClock(const sockaddr_un& address, Clock::time_point deadline)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    // Not blocking: a clock that hangs with a full queue must not hang this start too.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
    {
        // The folder is the user's own, but only a clock of this user is asked anything.
        ucred peer{};
        socklen_t size = sizeof(peer);
        static const char kRequest[] = "raise\n";
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid())
        {
            // The connection is the request; the clock may answer and close before these words
            // reach it, so a failed send is no failure.
            send(fd, kRequest, sizeof(kRequest) - 1, MSG_NOSIGNAL);
            std::string reply;
            while (!answered)
            {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0)
                    break;
                pollfd wait{fd, POLLIN, 0};
                const int ready = poll(&wait, 1, static_cast<int>(left.count()));
                if (ready < 0 && errno == EINTR)
                    continue;
                if (ready <= 0)
                    break;
                char buffer[16];
                const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
                if (n < 0 && (errno == EINTR || errno == EAGAIN))
                    continue;
                if (n <= 0)
                    break;
                reply.append(buffer, static_cast<size_t>(n));
                answered = reply.compare(0, 2, "ok") == 0;
                if (!answered && reply.size() >= 2)
                    break;
            }
        }
    }
    close(fd);
    return answered;
}

} // anonymous namespace

struct SingleInstance::Impl : FileReplaceWatcher
{
    wxString realPath;
    std::string name;
    // $XDG_RUNTIME_DIR/tavrin, checked to be the user's own: nobody else can lock or listen there.
    std::string folderPath;
    int folderFd = -1;
    wxString folderProblem;
    int pathLockFd = -1; // the lock file named after the real path
    int fileLockFd = -1; // tavrin.ini itself
    wxString fileProblem;
    int pendingFd = -1; // the new file of a save, until it took the old one's place
    int listenFd = -1;
    bool watching = false;

    ~Impl() override
    {
        if (watching)
            SetSettingsReplaceWatcher(nullptr);
        if (listenFd >= 0)
            unlinkat(folderFd, (name + ".sock").c_str(), 0);
        Close(listenFd);
        Close(pendingFd);
        Close(fileLockFd);
        Close(pathLockFd);
        Close(folderFd);
    }

    void OpenFolder()
    {
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        if (!runtime || runtime[0] != '/')
        {
            folderProblem = "XDG_RUNTIME_DIR names no folder";
            return;
        }
        folderPath = std::string(runtime) + "/tavrin";
        const wxString shown(folderPath.c_str(), wxConvFile);
        const int base = open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (base < 0)
        {
            folderProblem = wxString::Format("cannot open %s: %s", wxString(runtime, wxConvFile), SystemError(errno));
            return;
        }
        if (mkdirat(base, "tavrin", 0700) != 0 && errno != EEXIST)
            folderProblem = wxString::Format("cannot make %s: %s", shown, SystemError(errno));
        const int fd = openat(base, "tavrin", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(base);
        if (fd < 0)
        {
            if (folderProblem.empty())
                folderProblem = wxString::Format("cannot open %s: %s", shown, SystemError(errno));
            return;
        }
        struct stat st;
        if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0))
        {
            folderProblem = wxString::Format("%s is not a folder of this user's own", shown);
            close(fd);
            return;
        }
        folderProblem.clear();
        folderFd = fd;
    }

    enum class Attempt
    {
        Claimed,
        HeldByClock,
        Impossible
    };

    Attempt TryClaim()
    {
        // The lock file first: every start on the same real path meets there, also while the file
        // itself is missing or read-only. Only this user's processes can reach the folder.
        if (folderFd >= 0)
        {
            pathLockFd = openat(folderFd, (name + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            const Lock got = pathLockFd < 0 ? Lock::Failed : LockWhole(pathLockFd);
            if (got == Lock::HeldByWriter || got == Lock::HeldByReader)
            {
                Close(pathLockFd);
                return Attempt::HeldByClock;
            }
            if (got != Lock::Taken)
            {
                folderProblem = wxString::Format("cannot lock a file in %s", wxString(folderPath.c_str(), wxConvFile));
                Close(pathLockFd);
            }
        }

        // Then the file itself: its other names (hard links, bind mounts) meet there, and only a
        // user who may write it can hold a write lock on it. With nothing else to hold, a missing
        // file is made, empty, to be held.
        const int flags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (pathLockFd < 0 ? O_CREAT : 0);
        struct stat there;
        // A device or a FIFO in its place is not even opened.
        const bool regular = stat(realPath.fn_str(), &there) != 0 || S_ISREG(there.st_mode);
        int fd = regular ? open(realPath.fn_str(), flags, 0666) : -1;
        if (!regular)
            fileProblem = "it is not a regular file";
        else if (fd < 0)
        {
            if (errno != ENOENT)
                fileProblem = wxString::Format("it cannot be opened for writing: %s", SystemError(errno));
            else
                fileProblem = "it cannot be made";
        }
        else
        {
            struct stat st;
            if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            {
                fileProblem = "it is not a regular file";
                Close(fd);
            }
        }
        if (fd >= 0)
        {
            switch (LockWhole(fd))
            {
            case Lock::Taken:
                fileLockFd = fd;
                fd = -1;
                break;
            case Lock::HeldByWriter:
                Close(fd);
                Close(pathLockFd);
                return Attempt::HeldByClock;
            case Lock::HeldByReader:
                // Someone reads it under a lock: no clock does that. Not a reason to stay away.
                fileProblem = "another program holds a lock on it";
                break;
            case Lock::Failed:
                fileProblem = wxString::Format("it cannot be locked: %s", SystemError(errno));
                break;
            }
            Close(fd);
        }
        return pathLockFd >= 0 || fileLockFd >= 0 ? Attempt::Claimed : Attempt::Impossible;
    }

    void Listen()
    {
        if (folderFd < 0)
            return;
        sockaddr_un address;
        if (!AddressIn(folderFd, folderPath, name + ".sock", address))
            return;
        // A clock that ended by a crash left its socket: this start holds the claim now.
        unlinkat(folderFd, (name + ".sock").c_str(), 0);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return;
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 16) != 0)
        {
            close(fd);
            return;
        }
        listenFd = fd;
    }

    // A save is about to put a new file in the place of tavrin.ini: hold it before anyone can
    // open it by that name, so that no other start ever finds the file unclaimed.
    void BeforeReplace(const wxString& target, int fd) override
    {
        Close(pendingFd);
        if (target != realPath || LockWhole(fd) != Lock::Taken)
            return;
        pendingFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }

    void AfterReplace(bool replaced) override
    {
        if (pendingFd < 0)
            return;
        if (replaced)
        {
            Close(fileLockFd);
            fileLockFd = pendingFd;
            pendingFd = -1;
        }
        Close(pendingFd);
    }
};

SingleInstance::SingleInstance() : m_impl(std::make_unique<Impl>()) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::Claim(const wxString& settingsPath)
{
    Impl& impl = *m_impl;
    impl.realPath = RealSettingsPath(settingsPath);
    impl.name = static_cast<const char*>(ClaimName(impl.realPath).utf8_str());
    impl.OpenFolder();

    // The clock that holds the claim may be between taking it and listening, or may just be
    // ending: try again until it answers, the claim is free, or the time is up.
    const auto deadline = Clock::now() + kAnswerWait;
    while (true)
    {
        switch (impl.TryClaim())
        {
        case Impl::Attempt::Claimed:
            impl.Listen();
            SetSettingsReplaceWatcher(&impl);
            impl.watching = true;
            return Role::First;
        case Impl::Attempt::Impossible:
            m_problem = wxString::Format("Cannot make sure that only one Tavrin runs on %s: %s; %s", impl.realPath,
                                         impl.folderProblem, impl.fileProblem);
            return Role::Alone;
        case Impl::Attempt::HeldByClock:
            break;
        }
        sockaddr_un address;
        if (impl.folderFd >= 0 && AddressIn(impl.folderFd, impl.folderPath, impl.name + ".sock", address) &&
            AskClock(address, deadline))
            return Role::Second;
        if (Clock::now() >= deadline)
            return Role::NoAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int SingleInstance::RequestFd() const
{
    return m_impl->listenFd;
}

bool SingleInstance::TakeRequests(const std::function<void()>& raise)
{
    if (m_impl->listenFd < 0)
        return false;
    std::vector<int> asking;
    while (true)
    {
        const int fd = accept4(m_impl->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        ucred peer{};
        socklen_t size = sizeof(peer);
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid())
            asking.push_back(fd);
        else
            close(fd);
    }
    if (asking.empty())
        return false;
    if (raise)
        raise();
    for (const int fd : asking)
    {
        char request[64];
        while (recv(fd, request, sizeof(request), MSG_DONTWAIT) > 0)
        {
        }
        static const char kAnswer[] = "ok\n";
        send(fd, kAnswer, sizeof(kAnswer) - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        close(fd);
    }
    return true;
}

#endif
