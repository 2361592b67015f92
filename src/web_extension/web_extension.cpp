// The program's extension of the engine's web process. It gives the memory the process freed back
// to the system: the C library's allocator keeps freed pages for reuse, and after a ring, a reload
// or a view switch a clock that runs for a week keeps more and more of them.

#include "memory_trim.h"

#include <glib.h>
#include <webkit2/webkit-web-extension.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace
{

struct Trimmer
{
    MemoryTrim::Plan plan;
    MemoryTrim::History history;
    GSource* timer = nullptr;
    double timerAt = -1;
    // Turns of the main loop since the last step: the first is the loop going back to sleep,
    // any further one means it woke for something.
    unsigned turns = 0;
};

Trimmer* g_trimmer = nullptr;

double Seconds(gint64 microseconds)
{
    return static_cast<double>(microseconds) / G_USEC_PER_SEC;
}

double CpuSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

MemoryTrim::Heap MeasureHeap()
{
    MemoryTrim::Heap heap;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    heap.freeHeld = mallinfo2().fordblks;
#else
    heap.freeHeld = static_cast<unsigned>(mallinfo().fordblks);
#endif
    // Resident pages less those backed by files or shared memory: the anonymous ones.
    if (FILE* statm = std::fopen("/proc/self/statm", "re"))
    {
        unsigned long size = 0, resident = 0, shared = 0;
        if (std::fscanf(statm, "%lu %lu %lu", &size, &resident, &shared) == 3 && resident >= shared)
            heap.anonResident = (resident - shared) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        std::fclose(statm);
    }
    return heap;
}

void Take(Trimmer& trimmer, double now, double slack)
{
    const MemoryTrim::Step step = trimmer.plan.Next(now, slack);
    if (step != MemoryTrim::Step::None)
        trimmer.turns = 0;
    switch (step)
    {
    case MemoryTrim::Step::None:
        return;
    case MemoryTrim::Step::Look:
    {
        const MemoryTrim::Heap heap = MeasureHeap();
        const bool worth = MemoryTrim::WorthTrimming(heap, trimmer.history);
        if (!worth)
            MemoryTrim::NoteKept(trimmer.history, heap);
        trimmer.plan.Looked(now, worth, CpuSeconds());
        return;
    }
    case MemoryTrim::Step::TryTrim:
        if (trimmer.plan.TryTrim(now, CpuSeconds()))
        {
            // From the main loop between two of its tasks: no allocation of this thread is under
            // way (a trim that interrupts one can deadlock on the allocator's own lock).
            malloc_trim(0);
            MemoryTrim::NoteTrimmed(trimmer.history, MeasureHeap().anonResident);
        }
        return;
    }
}

gboolean OnTimer(gpointer);

// A timer only while the plan needs one, at the whole second the C library's other timers of this
// session fire at, so it shares their wake-ups.
void KeepTimer(Trimmer& trimmer, double now)
{
    const double at = trimmer.plan.WakeAt();
    if (at == trimmer.timerAt)
        return;
    if (trimmer.timer)
    {
        g_source_destroy(trimmer.timer);
        g_source_unref(trimmer.timer);
        trimmer.timer = nullptr;
    }
    trimmer.timerAt = at;
    if (at < 0)
        return;
    trimmer.timer = g_timeout_source_new_seconds(MemoryTrim::SecondsUntil(now, at));
    g_source_set_priority(trimmer.timer, G_PRIORITY_LOW);
    g_source_set_callback(trimmer.timer, OnTimer, &trimmer, nullptr);
    g_source_attach(trimmer.timer, nullptr);
}

gboolean OnTimer(gpointer data)
{
    auto& trimmer = *static_cast<Trimmer*>(data);
    const double now = Seconds(g_get_monotonic_time());
    g_source_unref(trimmer.timer);
    trimmer.timer = nullptr;
    trimmer.timerAt = -1;
    // Whole-second timers may fire up to a quarter second early.
    Take(trimmer, now, 1.0);
    KeepTimer(trimmer, now);
    return G_SOURCE_REMOVE;
}

// A source with no timeout of its own: the main loop asks it on every turn it takes anyway, and
// it runs the plan's step, at the lowest priority, when one is due. A clock page that draws once a
// second or once a minute thus costs no wake-up for it. The loop asks the lowest priority only when
// nothing else is ready, which it always is before the loop sleeps.
gboolean RidePrepare(GSource* source, gint* timeout)
{
    *timeout = -1;
    const double now = Seconds(g_source_get_time(source));
    if (g_trimmer->turns < 2)
        ++g_trimmer->turns;
    if (g_trimmer->turns == 2)
    {
        g_trimmer->plan.Woke();
        KeepTimer(*g_trimmer, now);
    }
    return g_trimmer->plan.Next(now) != MemoryTrim::Step::None;
}

gboolean RideCheck(GSource* source)
{
    return g_trimmer->plan.Next(Seconds(g_source_get_time(source))) != MemoryTrim::Step::None;
}

gboolean RideDispatch(GSource* source, GSourceFunc, gpointer)
{
    const double now = Seconds(g_source_get_time(source));
    Take(*g_trimmer, now, 0);
    KeepTimer(*g_trimmer, now);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs g_ride = {RidePrepare, RideCheck, RideDispatch, nullptr, nullptr, nullptr};

} // anonymous namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*)
{
    if (g_trimmer)
        return;
    g_trimmer = new Trimmer{MemoryTrim::Plan(Seconds(g_get_monotonic_time())), {}, nullptr, -1};
    GSource* ride = g_source_new(&g_ride, sizeof(GSource));
    g_source_set_priority(ride, G_PRIORITY_LOW);
    g_source_set_name(ride, "tavrin memory trim");
    g_source_attach(ride, nullptr);
    g_source_unref(ride);
}
