#pragma once

#include <cmath>
#include <cstddef>

// When the engine's web process hands the memory it freed back to the system. Pure rules: the
// extension measures and trims, the unit tests call these with figures of their own.

namespace MemoryTrim
{

// Less than this held free, or kept in memory since the last trim, is not worth a trim. Small: a
// clock that keeps a little more every hour never reaches a large threshold, and a trim of a heap
// this size takes a few milliseconds.
constexpr std::size_t kWorthBytes = std::size_t(1) << 20;
// The least time between two looks at the heap, in seconds; a timer wakes the process for a look
// only this long after the next look was due, so a page that wakes by itself never meets it.
constexpr double kLookEvery = 60;
constexpr double kWakeAfter = 2 * kLookEvery;
// A trim waits until the process has used less than this share of a core for this long: a ring
// or a view being drawn is left alone.
constexpr double kBusyShare = 0.05;
constexpr double kQuietFor = 2;
// A pass that has waited this long for a quiet moment trims at the next turn of the main loop that
// has nothing else to do, busy or not, so that a page that never rests still gets its memory
// back; the collection, which stops the page for as long as it takes, still waits for quiet.
constexpr double kOverdueAfter = 300;
// Growth of memory in use since the last full collection that is worth another.
constexpr std::size_t kCollectGrowth = std::size_t(1) << 20;

struct Heap
{
    std::size_t freeHeld = 0;     // what the allocator holds free (its arenas' free chunks and top)
    std::size_t anonResident = 0; // the process's anonymous memory in RAM
    std::size_t inUse = 0;        // what the allocator has handed out and not had back
};

// What the passes so far left.
struct History
{
    bool trimmed = false;
    // The least of anonymous memory less memory in use seen since the last trim: what the process
    // holds besides its live allocations when nothing freed is kept (the script engine's code and
    // stacks, and the pages a trim cannot give back).
    std::ptrdiff_t overhead = 0;
    bool collected = false;
    // The least memory in use seen since the last collection.
    std::size_t inUseAfterCollect = 0;
};

// Freed memory the allocator keeps in RAM, estimated: anonymous memory beyond what is in use and
// beyond what the process held besides that right after the last trim. The allocator's own free
// figure cannot tell it: the pages a trim gave back stay counted as free.
inline std::size_t KeptFree(const Heap& heap, const History& history)
{
    const std::ptrdiff_t beyond =
        static_cast<std::ptrdiff_t>(heap.anonResident) - static_cast<std::ptrdiff_t>(heap.inUse) - history.overhead;
    return beyond > 0 ? static_cast<std::size_t>(beyond) : 0;
}

// Worth a trim: the allocator holds enough free memory, and (after the first trim) enough of it
// was kept in RAM since. Memory freed by a collection or by the engine itself counts the moment it
// is freed, whether the process grew or not.
inline bool WorthTrimming(const Heap& heap, const History& history)
{
    if (heap.freeHeld < kWorthBytes)
        return false;
    return !history.trimmed || KeptFree(heap, history) >= kWorthBytes;
}

// Worth a full collection of the script engine: memory in use grew since the last one by enough.
// The elements of a closed view, the objects of a ring or of a page that was reloaded stay
// allocated behind their dead wrappers until a full collection, which the engine itself runs
// rarely on a page that makes little garbage of its own.
inline bool WorthCollecting(const Heap& heap, const History& history)
{
    return !history.collected || heap.inUse >= history.inUseAfterCollect + kCollectGrowth;
}

// After a look that left the heap alone: memory the allocator gave back by itself, or that the
// engine's own collections freed, lowers the marks that growth is measured from.
inline void NoteKept(History& history, const Heap& heap)
{
    const std::ptrdiff_t overhead =
        static_cast<std::ptrdiff_t>(heap.anonResident) - static_cast<std::ptrdiff_t>(heap.inUse);
    if (history.trimmed && overhead < history.overhead)
        history.overhead = overhead;
    if (history.collected && heap.inUse < history.inUseAfterCollect)
        history.inUseAfterCollect = heap.inUse;
}

inline void NoteCollected(History& history, const Heap& after)
{
    history.collected = true;
    history.inUseAfterCollect = after.inUse;
}

inline void NoteTrimmed(History& history, const Heap& after)
{
    history.trimmed = true;
    history.overhead = static_cast<std::ptrdiff_t>(after.anonResident) - static_cast<std::ptrdiff_t>(after.inUse);
}

// The process used cpuSeconds of processor time over the last wallSeconds.
inline bool Quiet(double cpuSeconds, double wallSeconds)
{
    return wallSeconds >= kQuietFor && cpuSeconds <= kBusyShare * wallSeconds;
}

enum class Step
{
    None,
    Look,    // measure the heap; Plan::Looked with whether a pass is worth it
    TryTrim, // a pass if the process was quiet since the look, or the pass is overdue: Plan::TryTrim
};

enum class Pass
{
    None,    // not now: the process is busy
    Quiet,   // the process was quiet: collect if worth it, then trim if worth it
    Overdue, // busy, but the pass waited too long: trim if worth it, never collect
};

// When to look and when to pass over the heap. Times are seconds on one monotonic clock; cpu is the
// process's processor time in seconds. The extension takes each step from the web process's main
// loop when it has nothing else to do, and keeps a timer only for WakeAt.
class Plan
{
public:
    explicit Plan(double start) : m_lastLook(start) {}

    // What is due at now. slack lets a timer that fired a little early count as on time.
    Step Next(double now, double slack = 0) const
    {
        if (m_pending)
            return now + slack >= m_pendingSince + kQuietFor ? Step::TryTrim : Step::None;
        return now + slack >= m_lastLook + kLookEvery ? Step::Look : Step::None;
    }

    // The main loop ran since the last step: something may have grown.
    void Woke() { m_woke = true; }

    // When a timer must wake the process for the plan; negative for never. Nothing ran since the
    // last look, and no trim waits: nothing can have grown, and nothing wakes the process.
    double WakeAt() const
    {
        if (m_pending)
            return m_pendingSince + kWakeAfter;
        return m_woke ? m_lastLook + kWakeAfter : -1;
    }

    void Looked(double now, bool worth, double cpu)
    {
        m_lastLook = now;
        m_woke = false;
        m_pending = worth;
        m_pendingSince = now;
        m_lookedAt = now;
        m_cpuSince = cpu;
    }

    // Whether the pass may run now, and how (the caller passes over the heap); else it waits on,
    // its quiet measured from now.
    Pass TryTrim(double now, double cpu)
    {
        Pass pass = Pass::Quiet;
        if (!Quiet(cpu - m_cpuSince, now - m_pendingSince))
        {
            if (now < m_lookedAt + kOverdueAfter)
            {
                m_pendingSince = now;
                m_cpuSince = cpu;
                return Pass::None;
            }
            pass = Pass::Overdue;
        }
        m_pending = false;
        m_lastLook = now;
        m_woke = false;
        return pass;
    }

    bool Pending() const { return m_pending; }

private:
    double m_lastLook;
    bool m_woke = false;
    bool m_pending = false;
    double m_pendingSince = 0;
    double m_lookedAt = 0;
    double m_cpuSince = 0;
};

// Whole seconds for a timer from now until at, at least one.
inline unsigned SecondsUntil(double now, double at)
{
    const double seconds = std::ceil(at - now);
    return seconds < 1 ? 1u : static_cast<unsigned>(seconds);
}

} // namespace MemoryTrim
