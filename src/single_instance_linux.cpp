// The claim on Linux: an open-file-description write lock on tavrin.ini itself and on a lock file
// named after its real path in a folder of the user's own, and a socket beside that lock file on
// which the running clock hears that another start asked for it.
#include "single_instance.h"

#include "file_replace.h"
#include "settings.h"
#include "single_instance_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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
    HeldByWriter,  // another open file holds a write lock, of the kind a clock takes
    HeldByReader,  // only read locks are in the way: not a clock, anyone who can read the file may hold one
    HeldByProcess, // a lock of a process (lockf, F_SETLK), which no clock takes: not a clock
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
    if (fcntl(fd, F_OFD_GETLK, &holder) == 0)
    {
        if (holder.l_type == F_RDLCK)
            return Lock::HeldByReader;
        // An open file's lock shows no process; a process's lock shows its id.
        if (holder.l_type == F_WRLCK && holder.l_pid > 0)
            return Lock::HeldByProcess;
    }
    return Lock::HeldByWriter;
}

void Close(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // anonymous namespace

struct SingleInstance::Impl : FileReplaceWatcher
{
    wxString realPath;
    std::string name;
    // $XDG_RUNTIME_DIR/tavrin, or tavrin-runtime in the user's cache folder when the session has no
    // usable runtime folder; checked to be the user's own: nobody else can lock or listen there.
    std::string folderPath;
    int folderFd = -1;
    wxString folderProblem;
    // Every private folder this start could open, its own first (folderFd).
    std::vector<std::pair<int, std::string>> folders;
    int pathLockFd = -1;           // the lock file named after the real path
    std::vector<int> otherLockFds; // the same in the other folders
    int fileLockFd = -1;           // tavrin.ini itself
    wxString fileProblem;
    int pendingFd = -1;       // the new file of a save, until it took the old one's place
    bool heldByOther = false; // tavrin.ini has a write lock that may be another user's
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
        Release();
        for (auto& folder : folders)
            Close(folder.first);
        folderFd = -1;
    }

    void OpenFolders()
    {
        PrivateFolders opened = OpenPrivateFolders();
        folders = std::move(opened.open);
        folderProblem = opened.problem;
        if (!folders.empty())
        {
            folderFd = folders[0].first;
            folderPath = folders[0].second;
        }
    }

    static bool OnlyThisUserMayWrite(const wxString& path)
    {
        struct stat st;
        return stat(path.fn_str(), &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 0022) == 0;
    }

    enum class Attempt
    {
        Claimed,
        HeldByClock,
        Impossible
    };

    Attempt TryClaim()
    {
        heldByOther = false;
        // The lock file first: every start on the same real path meets there, also while the file
        // itself is missing or read-only. Only this user's processes can reach the folder.
        if (folderFd >= 0)
        {
            pathLockFd = openat(folderFd, (name + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            const Lock got = pathLockFd < 0 ? Lock::Failed : LockWhole(pathLockFd);
            if (got == Lock::HeldByWriter || got == Lock::HeldByReader || got == Lock::HeldByProcess)
            {
                Close(pathLockFd);
                return Attempt::HeldByClock;
            }
            if (got != Lock::Taken)
            {
                folderProblem = wxString::Format("cannot lock a file in %s", wxString(folderPath.c_str(), wxConvFile));
                Close(pathLockFd);
            }
            for (size_t i = 1; i < folders.size() && pathLockFd >= 0; ++i)
            {
                int fd =
                    openat(folders[i].first, (name + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
                const Lock other = fd < 0 ? Lock::Failed : LockWhole(fd);
                if (other == Lock::Taken)
                {
                    otherLockFds.push_back(fd);
                    continue;
                }
                Close(fd);
                if (other != Lock::Failed)
                {
                    Release();
                    return Attempt::HeldByClock;
                }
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
                // The kind of lock a clock takes. Only a user who may write the file can hold it: when
                // that is this user alone it is a clock of this user's (reached by another name, or
                // hung). A file that others may write is theirs to lock too: with the claim in the
                // private folder held, this start goes on, and a clock of this user that answers
                // still wins (see Claim).
                if (pathLockFd < 0 || OnlyThisUserMayWrite(realPath))
                {
                    Close(fd);
                    Release();
                    return Attempt::HeldByClock;
                }
                heldByOther = true;
                fileProblem = "another program holds a lock on it";
                break;
            case Lock::HeldByReader:
            case Lock::HeldByProcess:
                // Someone reads it under a lock, or locks it as no clock does. Not a reason to stay away.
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
        if (folderFd >= 0)
            listenFd = ListenForStarts(folderFd, folderPath, name + ".sock");
    }

    // Asks a clock of this user on the same file, wherever a start might have put its socket.
    bool AskAny(Clock::time_point deadline)
    {
        bool answered = false;
        for (const auto& [fd, path] : folders)
            answered = answered || AskClock(fd, path, name + ".sock", deadline);
        return answered;
    }

    void Release()
    {
        Close(fileLockFd);
        Close(pathLockFd);
        for (int& fd : otherLockFds)
            Close(fd);
        otherLockFds.clear();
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
    impl.OpenFolders();

    // The clock that holds the claim may be between taking it and listening, or may just be
    // ending: try again until it answers, the claim is free, or the time is up.
    const auto deadline = Clock::now() + kAnswerWait;
    while (true)
    {
        switch (impl.TryClaim())
        {
        case Impl::Attempt::Claimed:
            // The file's lock may be a clock of this user's that was started with another runtime
            // folder: one that answers is the clock, whoever else holds a lock.
            if (impl.heldByOther && impl.AskAny(deadline))
            {
                impl.Release();
                return Role::Second;
            }
            impl.Listen();
            SetSettingsReplaceWatcher(&impl);
            impl.watching = true;
            // No clock saves to this file now: what killed saves left beside it can go.
            if (impl.fileLockFd >= 0)
                RemoveSaveLeftovers(impl.realPath);
            return Role::First;
        case Impl::Attempt::Impossible:
            m_problem = wxString::Format("Cannot make sure that only one Tavrin runs on %s: %s; %s", impl.realPath,
                                         impl.folderProblem, impl.fileProblem);
            return Role::Alone;
        case Impl::Attempt::HeldByClock:
            break;
        }
        if (impl.AskAny(deadline))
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
    const std::vector<int> asking = AcceptStarts(m_impl->listenFd);
    if (asking.empty())
        return false;
    if (raise)
        raise();
    AnswerStarts(asking);
    return true;
}
