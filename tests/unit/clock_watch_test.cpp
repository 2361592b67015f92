#include "clock_watch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{

// The kernel's account of a timerfd: "clockid", "settime flags", "it_value" and so on.
std::map<std::string, std::string> TimerInfo(int fd)
{
    std::ifstream file("/proc/self/fdinfo/" + std::to_string(fd));
    std::map<std::string, std::string> info;
    std::string line;
    while (std::getline(file, line))
    {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const auto value = line.find_first_not_of(" \t", colon + 1);
        info[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return info;
}

TEST(ClockWatch, ReadsTellAChangeOfTheClockFromNothingAndFromAFailure)
{
    const struct
    {
        long result;
        int error;
        ClockWatchRead verdict;
    } cases[] = {
        {-1, ECANCELED, ClockWatchRead::ClockSet}, // the clock was set
        {8, 0, ClockWatchRead::ClockSet},          // it went past the far instant
        {-1, EAGAIN, ClockWatchRead::Nothing},     // woken, but nothing to read
        {-1, EINTR, ClockWatchRead::Nothing},
        {-1, EBADF, ClockWatchRead::Broken},
        {-1, EINVAL, ClockWatchRead::Broken},
        {0, 0, ClockWatchRead::Broken}, // no timer at all: it would poll readable for ever
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeClockWatchRead(c.result, c.error), c.verdict) << c.result << " errno " << c.error;
}

TEST(ClockWatch, ArmsAWallClockTimerFarAheadToBeCancelledWhenTheClockIsSet)
{
    const int fd = OpenClockWatch();
    ASSERT_GE(fd, 0) << errno;
    auto info = TimerInfo(fd);
    EXPECT_EQ(info["clockid"], "0") << "CLOCK_REALTIME, which needs no capability";
    // TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET: without the second, a set clock goes unheard.
    EXPECT_EQ(info["settime flags"], "03");
    long long seconds = 0, nanos = 0;
    ASSERT_EQ(std::sscanf(info["it_value"].c_str(), "(%lld, %lld)", &seconds, &nanos), 2) << info["it_value"];
    EXPECT_GT(seconds, 50LL * 365 * 24 * 3600) << "far ahead: it must never simply expire";

    // Nothing happened to the clock: nothing to tell, and the timer stays armed.
    EXPECT_EQ(ReadClockWatch(fd), ClockWatchRead::Nothing);
    EXPECT_EQ(TimerInfo(fd)["settime flags"], "03");
    close(fd);
    EXPECT_EQ(ReadClockWatch(fd), ClockWatchRead::Broken);
}

TEST(ClockWatch, HearsTheClockBeingSetAndListensAgain)
{
    const int fd = OpenClockWatch();
    ASSERT_GE(fd, 0) << errno;
    EXPECT_EQ(ReadClockWatch(fd), ClockWatchRead::Nothing);
    // Any setting of the clock counts, also to the time it already shows: the machine's clock
    // loses only the moment between the two calls.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (clock_settime(CLOCK_REALTIME, &now) != 0)
    {
        const int error = errno;
        close(fd);
        GTEST_SKIP() << "setting the system clock needs CAP_SYS_TIME: " << std::strerror(error);
    }
    EXPECT_EQ(ReadClockWatch(fd), ClockWatchRead::ClockSet);
    // Armed again: the next read has nothing to tell, and a second setting is heard too.
    EXPECT_EQ(ReadClockWatch(fd), ClockWatchRead::Nothing);
    EXPECT_EQ(TimerInfo(fd)["settime flags"], "03");
    clock_gettime(CLOCK_REALTIME, &now);
    ASSERT_EQ(clock_settime(CLOCK_REALTIME, &now), 0) << std::strerror(errno);
    EXPECT_EQ(ReadClockWatch(fd), ClockWatchRead::ClockSet);
    close(fd);
}

} // anonymous namespace
