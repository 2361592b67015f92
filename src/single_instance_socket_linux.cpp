// The socket on which the clock that holds the claim on Linux hears that another start asked for
// it, and answers.
#include "single_instance_linux.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{

using Clock = std::chrono::steady_clock;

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
bool AskAt(const sockaddr_un& address, Clock::time_point deadline)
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

int ListenForStarts(int folderFd, const std::string& folderPath, const std::string& socketName)
{
    sockaddr_un address;
    if (!AddressIn(folderFd, folderPath, socketName, address))
        return -1;
    // A clock that ended by a crash left its socket: this start holds the claim now.
    unlinkat(folderFd, socketName.c_str(), 0);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 16) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

bool AskClock(int folderFd, const std::string& folderPath, const std::string& socketName, Clock::time_point deadline)
{
    sockaddr_un address;
    return AddressIn(folderFd, folderPath, socketName, address) && AskAt(address, deadline);
}

std::vector<int> AcceptStarts(int listenFd)
{
    std::vector<int> asking;
    while (true)
    {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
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
    return asking;
}

void AnswerStarts(const std::vector<int>& starts)
{
    for (const int fd : starts)
    {
        char request[64];
        while (recv(fd, request, sizeof(request), MSG_DONTWAIT) > 0)
        {
        }
        static const char kAnswer[] = "ok\n";
        send(fd, kAnswer, sizeof(kAnswer) - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        close(fd);
    }
}
