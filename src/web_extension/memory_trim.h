#pragma once

#include <cmath>
#include <cstddef>

// When the engine's web process hands the memory it freed back to the system. Pure rules: the
// extension measures and trims, the unit tests call these with figures of their own.

namespace MemoryTrim
{

// Less than this held free, or grown since the last trim, is not worth a pass over the heap.
constexpr std::size_t kWorthBytes = std::size_t(2) << 20;
// The least time between two looks at the heap, in seconds; a timer wakes the process for a look
// only this long after the next look was due, so a page that wakes by itself never meets it.
constexpr double kLookEvery = 60;
constexpr double kWakeAfter = 2 * kLookEvery;
// A trim waits until the process has used less than this share of a core for this long: a ring
// or a view being drawn is left alone.
constexpr double kBusyShare = 0.05;
constexpr double kQuietFor = 2;

struct Heap
{
    std::size_t freeHeld = 0;     // what the allocator holds free (its arenas' free chunks and top)
    std::size_t anonResident = 0; // the process's anonymous memory in RAM
};

// What the trims so far left.
struct History
{
    bool trimmed = false;
    // The least anonymous memory seen since the last trim (that trim's result, or lower).
    std::size_t anonAfterTrim = 0;
};

// Worth a trim: the allocator holds enough free memory, and (after the first trim) the process
// grew by as much since. Memory a trim gave back still counts as held free, so without growth a
// second trim would find nothing to give.
inline bool WorthTrimming(const Heap& heap, const History& history)
{
    if (heap.freeHeld < kWorthBytes)
        return false;
    return !history.trimmed || heap.anonResident >= history.anonAfterTrim + kWorthBytes;
}

// After a look that left the heap alone: memory that shrank by itself (the script engine's
// collector) lowers the mark that growth is measured from.
inline void NoteKept(History& history, const Heap& heap)
{
    if (history.trimmed && heap.anonResident < history.anonAfterTrim)
        history.anonAfterTrim = heap.anonResident;
}

inline void NoteTrimmed(History& history, std::size_t anonAfter)
{
    history.trimmed = true;
    history.anonAfterTrim = anonAfter;
}

// The process used cpuSeconds of processor time over the last wallSeconds.
inline bool Quiet(double cpuSeconds, double wallSeconds)
{
    return wallSeconds >= kQuietFor && cpuSeconds <= kBusyShare * wallSeconds;
}

enum class Step
{
    None,
    Look,    // measure the heap; Plan::Looked with the answer of WorthTrimming
    TryTrim, // trim if the process was quiet since the look: Plan::TryTrim
};

// When to look and when to trim. Times are seconds on one monotonic clock; cpu is the process's
// processor time in seconds. The extension takes each step from the web process's main loop when
// it has nothing else to do, and keeps a timer only for WakeAt.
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
        m_cpuSince = cpu;
    }

    // True when the trim may run now (the caller trims); else it waits on, measured from now.
    bool TryTrim(double now, double cpu)
    {
        if (!Quiet(cpu - m_cpuSince, now - m_pendingSince))
        {
            m_pendingSince = now;
            m_cpuSince = cpu;
            return false;
        }
        m_pending = false;
        m_lastLook = now;
        m_woke = false;
        return true;
    }

    bool Pending() const { return m_pending; }

private:
    double m_lastLook;
    bool m_woke = false;
    bool m_pending = false;
    double m_pendingSince = 0;
    double m_cpuSince = 0;
};

// Whole seconds for a timer from now until at, at least one.
inline unsigned SecondsUntil(double now, double at)
{
    const double seconds = std::ceil(at - now);
    return seconds < 1 ? 1u : static_cast<unsigned>(seconds);
}

} // namespace MemoryTrim
