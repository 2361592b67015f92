/*
 * Tests the decisions on when a process should give freed heap memory back and when it should
 * collect garbage. WorthTrimming and WorthCollecting compare a Heap reading with the marks that
 * NoteTrimmed, NoteCollected and NoteKept leave in a History. Quiet judges the processor time
 * used, and Plan puts the steps on a time line: Looked records a look and whether a trim should
 * follow, TryTrim lets it pass or wait, WakeAt says when a timer is needed. Readings and times are
 * plain arguments, so nothing here depends on a real heap or clock.
 */
#include "web_extension/memory_trim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using namespace MemoryTrim;

constexpr std::size_t MiB = std::size_t(1) << 20;

// A trim that left anon of anonymous memory with inUse of it in use.
History TrimmedAt(std::size_t anon, std::size_t inUse = 30 * MiB)
{
    History history;
    // What counts later is the overhead, anonymous memory less memory in use. TrimmedAt(36 * MiB)
    // therefore marks 36 - 30 = 6 MiB.
    NoteTrimmed(history, {0, anon, inUse});
    return history;
}

History CollectedAt(std::size_t inUse)
{
    History history;
    // The collection mark depends on memory in use alone, so the other two readings stay 0.
    NoteCollected(history, {0, 0, inUse});
    return history;
}

TEST(MemoryTrim, WorthTrimmingOnlyWithEnoughHeldFreeAndKeptInMemorySinceTheLastTrim)
{
    struct Case
    {
        const char* what;
        Heap heap; // held free, anonymous, in use
        History history;
        bool worth;
    };
    // Two things must hold: enough held free, and overhead that rose by kWorthBytes above the mark
    // of 6 MiB. 39 MiB with 33 in use is still 6, so growth with live data does not count. 36 MiB
    // with 27 in use is 9, so 3 MiB are kept free although the process did not grow.
    const Case cases[] = {
        {"little held free", {kWorthBytes - 1, 40 * MiB, 30 * MiB}, {}, false},
        {"enough held free, never trimmed", {kWorthBytes, 40 * MiB, 30 * MiB}, {}, true},
        {"nothing changed since the trim", {8 * MiB, 36 * MiB, 30 * MiB}, TrimmedAt(36 * MiB), false},
        {"grew less than worth a trim", {8 * MiB, 36 * MiB + kWorthBytes - 1, 30 * MiB}, TrimmedAt(36 * MiB), false},
        {"grew by enough, and freed it", {8 * MiB, 36 * MiB + kWorthBytes, 30 * MiB}, TrimmedAt(36 * MiB), true},
        {"grew with live data", {8 * MiB, 39 * MiB, 33 * MiB}, TrimmedAt(36 * MiB), false},
        {"grew with live data, little free", {kWorthBytes - 1, 60 * MiB, 30 * MiB}, TrimmedAt(36 * MiB), false},
        {"shrank below the trim's result", {8 * MiB, 30 * MiB, 30 * MiB}, TrimmedAt(36 * MiB), false},
        // A collection freed what the closed views held: no growth, but kept free memory.
        {"freed without growing", {8 * MiB, 36 * MiB, 27 * MiB}, TrimmedAt(36 * MiB), true},
        {"freed a little without growing", {8 * MiB, 36 * MiB, 30 * MiB - kWorthBytes + 1}, TrimmedAt(36 * MiB), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorthTrimming(c.heap, c.history), c.worth) << c.what;
}

TEST(MemoryTrim, KeptMemoryCountsFromTheLeastOverheadSeenSinceTheTrim)
{
    // The mark starts at 40 - 30 = 10 MiB of overhead.
    History history = TrimmedAt(40 * MiB, 30 * MiB);
    EXPECT_EQ(KeptFree({8 * MiB, 40 * MiB, 30 * MiB}, history), 0u);
    // The allocator gave its top back by itself.
    NoteKept(history, {8 * MiB, 36 * MiB, 30 * MiB});
    EXPECT_EQ(KeptFree({8 * MiB, 36 * MiB, 30 * MiB}, history), 0u);
    NoteKept(history, {8 * MiB, 38 * MiB, 30 * MiB});
    // 38 - 30 = 8 MiB of overhead, 2 above the mark of 6. Had NoteKept raised the mark to 8,
    // memory kept bit by bit would never add up to a trim.
    EXPECT_EQ(KeptFree({8 * MiB, 38 * MiB, 30 * MiB}, history), 2 * MiB) << "growth does not move the mark";
    EXPECT_TRUE(WorthTrimming({8 * MiB, 36 * MiB + kWorthBytes, 30 * MiB}, history));
    // Overhead of 32 - 31 = 1 MiB lies below the mark; the result stops at 0 instead of going
    // negative.
    EXPECT_EQ(KeptFree({8 * MiB, 32 * MiB, 31 * MiB}, history), 0u) << "less than nothing kept is nothing";

    History never;
    NoteKept(never, {1 * MiB, 30 * MiB, 20 * MiB});
    EXPECT_FALSE(never.trimmed);
    // Overhead is 0 here, so for a history without a trim the memory held free decides alone.
    EXPECT_TRUE(WorthTrimming({kWorthBytes, 30 * MiB, 30 * MiB}, never)) << "a first trim needs nothing kept";
}

TEST(MemoryTrim, WorthCollectingOnceMemoryInUseGrewSinceTheLastCollection)
{
    struct Case
    {
        const char* what;
        Heap heap;
        History history;
        bool worth;
    };
    // Memory in use is what changes the result here, and the limit is inclusive: growth of exactly
    // kCollectGrowth is enough, one byte less is not.
    const Case cases[] = {
        {"never collected", {0, 30 * MiB, 12 * MiB}, {}, true},
        {"nothing grew", {0, 30 * MiB, 12 * MiB}, CollectedAt(12 * MiB), false},
        {"grew a little", {0, 30 * MiB, 12 * MiB + kCollectGrowth - 1}, CollectedAt(12 * MiB), false},
        {"grew by enough", {0, 30 * MiB, 12 * MiB + kCollectGrowth}, CollectedAt(12 * MiB), true},
        {"shrank", {0, 30 * MiB, 10 * MiB}, CollectedAt(12 * MiB), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorthCollecting(c.heap, c.history), c.worth) << c.what;

    // The engine's own collection freed memory: growth counts from there.
    History history = CollectedAt(12 * MiB);
    // The mark drops from 12 to 11 MiB, so 12 MiB in use, no growth before, is now 1 MiB of growth
    // and worth a collection. The later reading of 13 MiB must not raise it again.
    NoteKept(history, {0, 30 * MiB, 11 * MiB});
    EXPECT_TRUE(WorthCollecting({0, 30 * MiB, 12 * MiB}, history));
    NoteKept(history, {0, 30 * MiB, 13 * MiB});
    EXPECT_EQ(history.inUseAfterCollect, 11 * MiB);
}

TEST(MemoryTrim, QuietMeansLittleProcessorTimeForLongEnough)
{
    struct Case
    {
        double cpu, wall;
        bool quiet;
    };
    // The limit is a share of one core over the span: 3.00 s of 60 is 5 % and still quiet, 3.10 s
    // is just over, 0.20 s of 2 is 10 %. A span of 1.5 s is too short to judge even with no time
    // used.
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
    // The second argument is the slack allowed for an early call: 159.5 + 1.0 reaches the look due
    // at 160.
    EXPECT_EQ(plan.Next(159.5, 1.0), Step::Look) << "a timer that fired early counts as on time";

    // The last argument is the processor time used so far, which the first TryTrim measures from:
    // 11.0 - 10.0 = 1 s within 2 s, so the trim stays pending.
    plan.Looked(160, true, 10.0);
    EXPECT_EQ(plan.Next(161), Step::None) << "the trim waits to see the process quiet";
    EXPECT_EQ(plan.Next(162), Step::TryTrim);
    // Busy: half a core over the two seconds. It waits on, measured afresh.
    EXPECT_EQ(plan.TryTrim(162, 11.0), Pass::None);
    EXPECT_TRUE(plan.Pending());
    EXPECT_EQ(plan.Next(163), Step::None);
    // Measured from the refused try, this is 0.05 s within 3 s, under 2 %. Counted from the look
    // it would be 1.05 s within 5 s, 21 %, and an old burst would hold the trim back.
    EXPECT_EQ(plan.TryTrim(165, 11.05), Pass::Quiet);
    EXPECT_FALSE(plan.Pending());
    EXPECT_EQ(plan.Next(224.9), Step::None) << "the next look a minute after the trim";
    EXPECT_EQ(plan.Next(225), Step::Look);

    plan.Looked(225, false, 12);
    EXPECT_EQ(plan.Next(284), Step::None);
    EXPECT_EQ(plan.Next(285), Step::Look);
}

TEST(MemoryTrim, PlanTrimsABusyProcessOnceThePassWaitedTooLong)
{
    struct Case
    {
        const char* what;
        double share; // of a core, all along
        double lastTry;
        Pass pass;
    };
    // Waiting time counts from the look at 60, so 60 + kOverdueAfter is the first moment at which
    // a busy process is trimmed anyway.
    const Case cases[] = {
        {"quiet", 0.01, 62, Pass::Quiet},
        {"busy, not waited long", 0.25, 60 + kOverdueAfter - 1, Pass::None},
        {"busy, overdue", 0.25, 60 + kOverdueAfter, Pass::Overdue},
        {"ringing flat out, overdue", 1.0, 60 + kOverdueAfter + 1.5, Pass::Overdue},
    };
    for (const Case& c : cases)
    {
        Plan plan(0);
        plan.Looked(60, true, 0);
        // The loop asks every 2 s while the pass waits; the process never rests in between.
        Pass pass = Pass::None;
        for (double now = 62; now < c.lastTry && pass == Pass::None; now += 2)
        {
            // The look was given 0 s of processor time, so the total at now is the share times the
            // time since 60.
            pass = plan.TryTrim(now, c.share * (now - 60));
            EXPECT_TRUE(pass != Pass::None || plan.Pending()) << c.what;
        }
        // The loop stops short of lastTry, so this call falls exactly on the boundary under test,
        // whatever the 2 s steps hit. The quiet case skips the loop and is settled here.
        if (pass == Pass::None)
            pass = plan.TryTrim(c.lastTry, c.share * (c.lastTry - 60));
        EXPECT_EQ(pass, c.pass) << c.what;
        if (c.pass != Pass::None)
        {
            EXPECT_FALSE(plan.Pending()) << c.what;
            EXPECT_EQ(plan.Next(c.lastTry + kLookEvery), Step::Look) << "a minute on, the next look: " << c.what;
        }
    }
}

TEST(MemoryTrim, PlanWakesTheProcessOnlyAfterWorkAndNeverTwiceInAMinute)
{
    Plan plan(0);
    // A negative time stands for no timer.
    EXPECT_LT(plan.WakeAt(), 0) << "nothing ran: no timer";
    plan.Woke();
    EXPECT_EQ(plan.WakeAt(), kWakeAfter) << "a page that wakes by itself looks first, at a minute";
    plan.Looked(60, false, 1);
    EXPECT_LT(plan.WakeAt(), 0) << "after a look with nothing run since: no timer";
    // No Woke call came before this, so the pending trim alone must keep the timer.
    plan.Looked(120, true, 1);
    EXPECT_EQ(plan.WakeAt(), 120 + kWakeAfter) << "a trim that waits keeps a timer";

    // A process that sleeps between its own wakes: only the plan's timer wakes it, and each firing
    // is itself a turn of the main loop.
    for (double every : {0.0, 60.0, 3600.0})
    {
        // Four simulated hours, jumping from event to event: the plan's timer or the process's own
        // wake, whichever is earlier. On a tie the own wake goes first, since it makes the timer
        // needless.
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
            // Neither a timer nor an own wake is left, so the process would sleep for good.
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
            // Called for timer firings as well, as the main loop would. If the plan took its own
            // firing for new work, it would set the timer again and again and the process would
            // never come to rest.
            sleeper.Woke();
            switch (sleeper.Next(now, byTimer ? 1.0 : 0))
            {
            case Step::Look:
                // Each look finds a trim worth doing and no processor time is used, so a trim
                // follows each look: the case with the most timer wakes.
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
    // 120.2 s is rounded up, so the timer does not fire before its time. A time already past gives
    // 1, not 0 or a wrapped unsigned number.
    EXPECT_EQ(SecondsUntil(10, 130.2), 121u);
    EXPECT_EQ(SecondsUntil(10, 130), 120u);
    EXPECT_EQ(SecondsUntil(10, 9), 1u);
}

} // anonymous namespace
