#include "view_damage.h"

#include "frame_damage.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <dlfcn.h>

#include <cmath>
#include <utility>
#include <vector>

// WebKitGTK 2.54 paints only the changed digits of the page into its frame and tells the view
// which part that was, but its GTK 3 view then asks for the whole of itself to be drawn again:
// every second the program composited the whole frame into the window and sent it all to the X
// server, four fifths of the program's CPU in full screen. So the engine's requests to draw
// the whole view are caught here (this executable's own gtk_widget_queue_draw comes before
// GTK's for every library the program loads), the engine's new frame is taken over at once by
// drawing the view into a one-pixel surface, and only the tiles whose pixels changed are asked
// to be drawn. The frame is read where the engine keeps it (the image surface it gives cairo as
// its source), never copied. Where GTK draws the view while a new frame waits (an expose, or
// the last tiles asked for), the engine swaps that frame in and draws it there: such parts are
// drawn again once the frame is taken, as the hashes have not seen it.

namespace
{

template <typename Function> Function Next(const char* name)
{
    auto* found = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    if (!found)
        g_error("%s not found in the libraries after the program", name);
    return found;
}

using QueueDrawFunction = void (*)(GtkWidget*);
using SetSourceSurfaceFunction = void (*)(cairo_t*, cairo_surface_t*, double, double);

void QueueWholeDraw(GtkWidget* widget)
{
    static const QueueDrawFunction next = Next<QueueDrawFunction>("gtk_widget_queue_draw");
    next(widget);
}

struct Watch
{
    GtkWidget* view = nullptr;
    const void* engine = nullptr; // where the engine's library lies in memory
    FrameDamage damage;
    guint pending = 0;
    bool taking = false;
    cairo_surface_t* frame = nullptr;
    // Where GTK drew the view while a new frame waited to be taken: the engine then drew that
    // newer frame there, which the hashes have not seen.
    std::vector<GdkRectangle> drawnNewer;
};

Watch& TheWatch()
{
    static Watch watch;
    return watch;
}

bool FromEngine(const void* caller)
{
    Dl_info info;
    return dladdr(caller, &info) && info.dli_fbase == TheWatch().engine;
}

// The engine's newest frame, which it paints from while drawing the view; null if it drew none.
cairo_surface_t* TakeFrame(GtkWidget* view)
{
    Watch& watch = TheWatch();
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(target);
    watch.taking = true;
    gtk_widget_draw(view, cr);
    watch.taking = false;
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    return std::exchange(watch.frame, nullptr);
}

// Whether the first image the view drew from is the engine's frame: pixels this can read, as
// large as the view.
bool CoversView(cairo_surface_t* frame, GtkWidget* view)
{
    if (!frame || cairo_surface_get_type(frame) != CAIRO_SURFACE_TYPE_IMAGE || !cairo_image_surface_get_data(frame))
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(frame);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        return false;
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(frame, &scaleX, &scaleY);
    GtkAllocation size;
    gtk_widget_get_allocation(view, &size);
    return std::lround(cairo_image_surface_get_width(frame) / scaleX) == size.width &&
           std::lround(cairo_image_surface_get_height(frame) / scaleY) == size.height;
}

gboolean DrawWhatChanged(gpointer)
{
    Watch& watch = TheWatch();
    watch.pending = 0;
    GtkWidget* view = watch.view;
    if (!gtk_widget_is_drawable(view))
    {
        watch.damage.Reset();
        watch.drawnNewer.clear();
        QueueWholeDraw(view);
        return G_SOURCE_REMOVE;
    }
    cairo_surface_t* frame = TakeFrame(view);
    if (!CoversView(frame, view))
    {
        // Not a frame this knows how to read: drawn whole, as the engine asked.
        if (frame)
            cairo_surface_destroy(frame);
        watch.damage.Reset();
        watch.drawnNewer.clear();
        QueueWholeDraw(view);
        return G_SOURCE_REMOVE;
    }
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(frame, &scaleX, &scaleY);
    const auto changed =
        watch.damage.Update(cairo_image_surface_get_data(frame), cairo_image_surface_get_width(frame),
                            cairo_image_surface_get_height(frame), cairo_image_surface_get_stride(frame));
    cairo_surface_destroy(frame);
    for (const GdkRectangle& r : std::exchange(watch.drawnNewer, {}))
        gtk_widget_queue_draw_area(view, r.x, r.y, r.width, r.height);
    for (const DamageRect& r : changed)
    {
        const int left = static_cast<int>(std::floor(r.x / scaleX));
        const int top = static_cast<int>(std::floor(r.y / scaleY));
        const int right = static_cast<int>(std::ceil((r.x + r.width) / scaleX));
        const int bottom = static_cast<int>(std::ceil((r.y + r.height) / scaleY));
        gtk_widget_queue_draw_area(view, left, top, right - left, bottom - top);
    }
    return G_SOURCE_REMOVE;
}

gboolean OnViewDraw(GtkWidget*, cairo_t* cr, gpointer)
{
    Watch& watch = TheWatch();
    GdkRectangle clip;
    if (watch.pending && !watch.taking && gdk_cairo_get_clip_rectangle(cr, &clip))
        watch.drawnNewer.push_back(clip);
    return FALSE;
}

void OnViewDestroyed(GtkWidget*, gpointer)
{
    Watch& watch = TheWatch();
    if (watch.pending)
        g_source_remove(std::exchange(watch.pending, 0));
    watch.view = nullptr;
    watch.damage.Reset();
    watch.drawnNewer.clear();
}

} // anonymous namespace

void RedrawOnlyWhatChanged(GtkWidget* view)
{
    Watch& watch = TheWatch();
    Dl_info info;
    void* engineFunction = dlsym(RTLD_DEFAULT, "webkit_web_view_new");
    if (watch.view || !view || !engineFunction || !dladdr(engineFunction, &info))
        return;
    watch.engine = info.dli_fbase;
    watch.view = view;
    g_signal_connect(view, "draw", G_CALLBACK(OnViewDraw), nullptr);
    g_signal_connect(view, "destroy", G_CALLBACK(OnViewDestroyed), nullptr);
}

extern "C" void gtk_widget_queue_draw(GtkWidget* widget)
{
    Watch& watch = TheWatch();
    // A minimised or hidden view is left as the engine has it: not drawn, the engine waits.
    if (widget && widget == watch.view && gtk_widget_is_drawable(widget) && FromEngine(__builtin_return_address(0)))
    {
        // Taken over after the engine's message is handled, before GTK draws the window.
        if (!watch.pending)
            watch.pending = g_idle_add_full(G_PRIORITY_HIGH_IDLE + 10, DrawWhatChanged, nullptr, nullptr);
        return;
    }
    QueueWholeDraw(widget);
}

extern "C" void cairo_set_source_surface(cairo_t* cr, cairo_surface_t* surface, double x, double y)
{
    static const SetSourceSurfaceFunction next = Next<SetSourceSurfaceFunction>("cairo_set_source_surface");
    Watch& watch = TheWatch();
    if (watch.taking && surface && !watch.frame)
        watch.frame = cairo_surface_reference(surface);
    next(cr, surface, x, y);
}
