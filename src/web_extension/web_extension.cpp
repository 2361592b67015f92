// The program's extension of the engine's web process. It gives the memory the process freed back
// to the system: the C library's allocator keeps freed pages for reuse, and after a ring, a reload
// or a view switch a clock that runs for a week keeps more and more of them. Before it does, when
// the page grew, it has the script engine collect in full: the objects of a closed view stay
// allocated behind their dead wrappers until then.

#include "memory_trim.h"

#include <JavaScriptCore/JavaScript.h>
#include <glib.h>
#include <webkit2/webkit-web-extension.h>

#include <dlfcn.h>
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
    // The page whose script engine collects (weak: cleared when the page goes).
    WebKitWebPage* page = nullptr;
    bool log = false;
};

Trimmer* g_trimmer = nullptr;

using CollectFunction = void (*)(JSContextRef);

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
    const struct mallinfo2 info = mallinfo2();
    heap.freeHeld = info.fordblks;
    heap.inUse = info.uordblks + info.hblkhd;
#else
    const struct mallinfo info = mallinfo();
    heap.freeHeld = static_cast<unsigned>(info.fordblks);
    heap.inUse = static_cast<unsigned>(info.uordblks) + static_cast<unsigned>(info.hblkhd);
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

void Log(const Trimmer& trimmer, double now, const char* what, const MemoryTrim::Heap& heap)
{
    if (trimmer.log)
        g_printerr("tavrin memory trim: %.1f %s free %zu anon %zu in use %zu\n", now, what, heap.freeHeld,
                   heap.anonResident, heap.inUse);
}

CollectFunction g_collect = nullptr;

// A full collection of the script engine, finished when it returns: marked, swept, and the C++
// objects the dead wrappers held freed.
bool Collect(Trimmer& trimmer)
{
    if (!g_collect || !trimmer.page)
        return false;
    // The calls that give the engine's own context of a frame are deprecated but kept in every
    // version of this interface.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitFrame* frame = webkit_web_page_get_main_frame(trimmer.page);
    JSGlobalContextRef context = frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!context)
        return false;
    g_collect(context);
    return true;
}

void PassOverHeap(Trimmer& trimmer, double now, MemoryTrim::Pass pass)
{
    MemoryTrim::Heap heap = MeasureHeap();
    if (pass == MemoryTrim::Pass::Quiet && MemoryTrim::WorthCollecting(heap, trimmer.history) && Collect(trimmer))
    {
        heap = MeasureHeap();
        MemoryTrim::NoteCollected(trimmer.history, heap);
        Log(trimmer, now, "collected", heap);
    }
    if (!MemoryTrim::WorthTrimming(heap, trimmer.history))
    {
        MemoryTrim::NoteKept(trimmer.history, heap);
        return;
    }
    // From the main loop between two of its tasks: no allocation of this thread is under way (a
    // trim that interrupts one can deadlock on the allocator's own lock).
    malloc_trim(0);
    heap = MeasureHeap();
    MemoryTrim::NoteTrimmed(trimmer.history, heap);
    Log(trimmer, now, pass == MemoryTrim::Pass::Quiet ? "trimmed" : "trimmed, overdue", heap);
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
        const bool worth = MemoryTrim::WorthTrimming(heap, trimmer.history) ||
                           (g_collect && MemoryTrim::WorthCollecting(heap, trimmer.history));
        Log(trimmer, now, worth ? "looked, a pass waits" : "looked", heap);
        if (!worth)
            MemoryTrim::NoteKept(trimmer.history, heap);
        trimmer.plan.Looked(now, worth, CpuSeconds());
        return;
    }
    case MemoryTrim::Step::TryTrim:
    {
        const MemoryTrim::Pass pass = trimmer.plan.TryTrim(now, CpuSeconds());
        if (pass != MemoryTrim::Pass::None)
            PassOverHeap(trimmer, now, pass);
        return;
    }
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

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer)
{
    if (g_trimmer->page)
        g_object_remove_weak_pointer(G_OBJECT(g_trimmer->page), reinterpret_cast<gpointer*>(&g_trimmer->page));
    g_trimmer->page = page;
    g_object_add_weak_pointer(G_OBJECT(page), reinterpret_cast<gpointer*>(&g_trimmer->page));
}

} // anonymous namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    if (g_trimmer)
        return;
    g_trimmer = new Trimmer{MemoryTrim::Plan(Seconds(g_get_monotonic_time())), {}, nullptr, -1};
    g_trimmer->log = g_getenv("TAVRIN_TRIM_LOG") != nullptr;
    // JSGarbageCollect, the public call, only hastens the engine's own next full collection, which
    // then comes minutes later or not at all; the synchronous one is exported but not declared, so
    // it is looked up, and where it is missing the trim runs alone.
    g_collect = reinterpret_cast<CollectFunction>(dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
    g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
    // The engine's own allocator still holds the compiled code, and its scavenger, started by each
    // compilation, wakes ten times a second until it has given back a few KB: with the seconds
    // hidden, 4 of the web process's wake-ups a minute. Its period is a public tunable of the
    // engine's, as in the program's own process; the pages it would give back are reused anyway.
    if (auto* period = static_cast<double*>(dlsym(RTLD_DEFAULT, "pas_scavenger_period_in_milliseconds")))
        *period = 600000.0;
    GSource* ride = g_source_new(&g_ride, sizeof(GSource));
    g_source_set_priority(ride, G_PRIORITY_LOW);
    g_source_set_name(ride, "tavrin memory trim");
    g_source_attach(ride, nullptr);
    g_source_unref(ride);
}
