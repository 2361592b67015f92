#include "single_instance.h"

#include <wx/filename.h>

#ifdef __linux__
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#endif

namespace
{

// The settings file's path with every link resolved; for a file not made yet, its folder's.
wxString RealSettingsPath(const wxString& path)
{
#ifdef __linux__
    char resolved[PATH_MAX];
    if (realpath(path.fn_str(), resolved))
        return wxString(resolved, wxConvFile);
    const wxFileName name(path);
    if (realpath(name.GetPath(wxPATH_GET_VOLUME).fn_str(), resolved))
        return wxFileName(wxString(resolved, wxConvFile), name.GetFullName()).GetFullPath();
#endif
    wxFileName absolute(path);
    absolute.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return absolute.GetFullPath();
}

#ifdef __linux__
socklen_t AddressOf(const wxString& name, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    const wxScopedCharBuffer bytes = name.utf8_str();
    // A leading NUL puts the name in the abstract namespace: no file, nothing left behind.
    const size_t length = std::min(bytes.length(), sizeof(address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, bytes.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Asks the holder of the claim to bring its window forward; true when it was reached.
bool AskFirst(const sockaddr_un& address, socklen_t length)
{
    // Not blocking: a clock that hangs with a full queue must not hang this start too.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool reached = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    if (reached)
    {
        static const char kRequest[] = "raise\n";
        reached = send(fd, kRequest, sizeof(kRequest) - 1, MSG_NOSIGNAL) == sizeof(kRequest) - 1;
    }
    close(fd);
    return reached;
}
#endif

} // anonymous namespace

SingleInstance::~SingleInstance()
{
#ifdef __linux__
    if (m_listenFd >= 0)
        close(m_listenFd);
#endif
}

wxString SingleInstance::ClaimName(const wxString& realPath, unsigned long uid)
{
    // FNV-1a over the path's bytes: the same on every run, short enough for a socket name.
    uint64_t hash = 1469598103934665603ull;
    const wxScopedCharBuffer bytes = realPath.utf8_str();
    for (size_t i = 0; i < bytes.length(); ++i)
    {
        hash ^= static_cast<unsigned char>(bytes.data()[i]);
        hash *= 1099511628211ull;
    }
    return wxString::Format("tavrin/%lu/%016llx", uid, static_cast<unsigned long long>(hash));
}

SingleInstance::Role SingleInstance::Claim(const wxString& settingsPath)
{
#ifdef __linux__
    sockaddr_un address;
    const socklen_t length = AddressOf(ClaimName(RealSettingsPath(settingsPath), getuid()), address);
    // Another start may hold the name without listening yet, for the moment between its bind
    // and its listen, or may just have ended: try again for a short while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (true)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return Role::Alone;
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, 8) == 0)
        {
            m_listenFd = fd;
            return Role::First;
        }
        const int error = errno;
        close(fd);
        if (error != EADDRINUSE)
            return Role::Alone;
        if (AskFirst(address, length))
            return Role::Second;
        if (std::chrono::steady_clock::now() >= deadline)
            return Role::Alone;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
#else
    (void)settingsPath;
    return Role::Alone;
#endif
}

bool SingleInstance::TakeRequests()
{
    bool asked = false;
#ifdef __linux__
    if (m_listenFd < 0)
        return false;
    while (true)
    {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        // The name is open to every user: only this user's own starts may pull the window forward.
        ucred peer{};
        socklen_t size = sizeof(peer);
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid())
            asked = true;
        close(fd);
    }
#endif
    return asked;
}
