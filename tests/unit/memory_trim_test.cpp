#include "web_extension/memory_trim.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace MemoryTrim;

constexpr std::size_t MiB = std::size_t(1) << 20;

History TrimmedAt(std::size_t anon)
{
    History history;
    NoteTrimmed(history, anon);
    return history;
}

TEST(MemoryTrim, WorthTrimmingOnlyWithEnoughHeldFreeAndGrowthSinceTheLastTrim)
{
    struct Case
    {
        const char* what;
        Heap heap;
        History history;
        bool worth;
    };
    const Case cases[] = {
        {"little held free", {1 * MiB, 40 * MiB}, {}, false},
        {"enough held free, never trimmed", {2 * MiB, 40 * MiB}, {}, true},
        {"nothing grew since the trim", {8 * MiB, 36 * MiB}, TrimmedAt(36 * MiB), false},
        {"grew less than worth a trim", {8 * MiB, 37 * MiB}, TrimmedAt(36 * MiB), false},
        {"grew by enough", {8 * MiB, 39 * MiB}, TrimmedAt(36 * MiB), true},
        {"grew with live data, little free", {1 * MiB, 60 * MiB}, TrimmedAt(36 * MiB), false},
        {"shrank below the trim's result", {8 * MiB, 30 * MiB}, TrimmedAt(36 * MiB), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorthTrimming(c.heap, c.history), c.worth) << c.what;
}

TEST(MemoryTrim, GrowthCountsFromTheLowestMemorySeenSinceTheTrim)
{
    History history = TrimmedAt(40 * MiB);
    // The script engine's collector gave memory back by itself.
    NoteKept(history, {8 * MiB, 36 * MiB});
    EXPECT_EQ(history.anonAfterTrim, 36 * MiB);
    NoteKept(history, {8 * MiB, 38 * MiB});
    EXPECT_EQ(history.anonAfterTrim, 36 * MiB) << "growth does not move the mark";
    EXPECT_TRUE(WorthTrimming({8 * MiB, 38 * MiB + MiB / 2}, history));

    History never;
    NoteKept(never, {1 * MiB, 30 * MiB});
    EXPECT_FALSE(never.trimmed);
    EXPECT_TRUE(WorthTrimming({2 * MiB, 30 * MiB}, never)) << "a first trim needs no growth";
}

TEST(MemoryTrim, QuietMeansLittleProcessorTimeForLongEnough)
{
    struct Case
    {
        double cpu, wall;
        bool quiet;
    };
    const Case cases[] = {
        {0.05, 2.0, true},  // an idle clock's 2.5 % of a core
        {0.20, 2.0, false}, // a ring being drawn and played
        {0.00, 1.5, false}, // not quiet for long enough yet
        {3.00, 60, true},   // just at the limit
        {3.10, 60, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Quiet(c.cpu, c.wall), c.quiet) << c.cpu << " s of " << c.wall;
}

TEST(MemoryTrim, PlanLooksOnceAMinuteAndTrimsOnlyOnceTheProcessIsQuiet)
{
    Plan plan(100);
    EXPECT_EQ(plan.Next(159.9), Step::None);
    EXPECT_EQ(plan.Next(160), Step::Look);
    EXPECT_EQ(plan.Next(159.5, 1.0), Step::Look) << "a timer that fired early counts as on time";

    plan.Looked(160, true, 10.0);
    EXPECT_EQ(plan.Next(161), Step::None) << "the trim waits to see the process quiet";
    EXPECT_EQ(plan.Next(162), Step::TryTrim);
    // Busy: half a core over the two seconds. It waits on, measured afresh.
    EXPECT_FALSE(plan.TryTrim(162, 11.0));
    EXPECT_TRUE(plan.Pending());
    EXPECT_EQ(plan.Next(163), Step::None);
    EXPECT_TRUE(plan.TryTrim(165, 11.05));
    EXPECT_FALSE(plan.Pending());
    EXPECT_EQ(plan.Next(224.9), Step::None) << "the next look a minute after the trim";
    EXPECT_EQ(plan.Next(225), Step::Look);

    plan.Looked(225, false, 12);
    EXPECT_EQ(plan.Next(284), Step::None);
    EXPECT_EQ(plan.Next(285), Step::Look);
}

TEST(MemoryTrim, PlanWakesTheProcessOnlyAfterWorkAndNeverTwiceInAMinute)
{
    Plan plan(0);
    EXPECT_LT(plan.WakeAt(), 0) << "nothing ran: no timer";
    plan.Woke();
    EXPECT_EQ(plan.WakeAt(), kWakeAfter) << "a page that wakes by itself looks first, at a minute";
    plan.Looked(60, false, 1);
    EXPECT_LT(plan.WakeAt(), 0) << "after a look with nothing run since: no timer";
    plan.Looked(120, true, 1);
    EXPECT_EQ(plan.WakeAt(), 120 + kWakeAfter) << "a trim that waits keeps a timer";

    // A process that sleeps between its own wakes: only the plan's timer wakes it, and each firing
    // is itself a turn of the main loop.
    for (double every : {0.0, 60.0, 3600.0})
    {
        Plan sleeper(0);
        sleeper.Woke();
        std::vector<double> timerWakes;
        std::size_t ownWakes = 0;
        double nextOwnWake = every > 0 ? every : -1;
        double now = 0;
        while (now < 4 * 3600)
        {
            const double timer = sleeper.WakeAt();
            const bool byTimer = timer >= 0 && (nextOwnWake < 0 || timer < nextOwnWake);
            if (!byTimer && nextOwnWake < 0)
                break;
            now = byTimer ? timer : nextOwnWake;
            if (byTimer)
                timerWakes.push_back(now);
            else
            {
                nextOwnWake += every;
                ++ownWakes;
            }
            sleeper.Woke();
            switch (sleeper.Next(now, byTimer ? 1.0 : 0))
            {
            case Step::Look:
                sleeper.Looked(now, true, 0);
                break;
            case Step::TryTrim:
                sleeper.TryTrim(now, 0);
                break;
            case Step::None:
                break;
            }
        }
        for (std::size_t i = 1; i < timerWakes.size(); ++i)
            EXPECT_GE(timerWakes[i] - timerWakes[i - 1], kLookEvery) << "own wakes every " << every;
        if (every == 60)
            EXPECT_TRUE(timerWakes.empty()) << "a page that wakes once a minute needs no timer";
        else
            EXPECT_LE(timerWakes.size(), 2 * (ownWakes + 1)) << "a look and a trim after each wake: " << every;
    }
}

TEST(MemoryTrim, TimerSecondsAreWholeAndAtLeastOne)
{
    EXPECT_EQ(SecondsUntil(10, 130.2), 121u);
    EXPECT_EQ(SecondsUntil(10, 130), 120u);
    EXPECT_EQ(SecondsUntil(10, 9), 1u);
}

} // anonymous namespace
