/*
 * Keeps a kernel timer on the wall clock that reports when the clock is set. OpenClockWatch makes
 * and arms it; ReadClockWatch judges one read and, after a change, arms the same descriptor again
 * for the next poll.
 */
#include "clock_watch.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace
{

// About a century: a later instant would only be clamped by the kernel.
constexpr time_t kFarAhead = 100LL * 365 * 24 * 3600;

bool Arm(int fd)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    itimerspec far{};
    far.it_value.tv_sec = now.tv_sec + kFarAhead;
    // The kernel cancels on a clock change only for an absolute time, so the instant is counted
    // from now.
    return timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) == 0;
}

} // anonymous namespace

ClockWatchRead JudgeClockWatchRead(long result, int error)
{
    if (result > 0)
        return ClockWatchRead::ClockSet;
    if (result == 0)
        return ClockWatchRead::Broken;
    switch (error)
    {
    case ECANCELED:
        return ClockWatchRead::ClockSet;
    case EAGAIN:
    case EINTR:
        return ClockWatchRead::Nothing;
    default:
        return ClockWatchRead::Broken;
    }
}

int OpenClockWatch()
{
    const int fd = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (fd < 0)
        return -1;
    if (!Arm(fd))
    {
        // close() may overwrite errno, and the caller is to see why arming failed.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

ClockWatchRead ReadClockWatch(int fd)
{
    uint64_t expirations = 0;
    const long result = static_cast<long>(read(fd, &expirations, sizeof expirations));
    // errno counts only when the read failed; after a success it may be stale.
    const ClockWatchRead verdict = JudgeClockWatchRead(result, errno);
    // Arming again also ends the cancelled state, which would otherwise poll readable for ever.
    if (verdict == ClockWatchRead::ClockSet && !Arm(fd))
        return ClockWatchRead::Broken;
    return verdict;
}
