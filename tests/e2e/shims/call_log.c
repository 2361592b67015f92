/* Preloaded into the program by the key, page-message and load-error tests: records what the
 * program asks of GTK where X alone cannot show it (the text of its message boxes; the beep,
 * restore, raise and urgency calls of an alarm) into the file named by TAVRIN_TEST_CALL_LOG.
 * The engine's processes inherit it: their trims of the C library's heap and the full collections
 * of the script engine are recorded with the process id that made them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* One record: "<name> <seconds since the epoch> <bytes>\n<text>\n"; the text may hold new lines. */
static void Record(const char* name, const char* text)
{
    const char* path = getenv("TAVRIN_TEST_CALL_LOG");
    if (!path)
        return;
    FILE* f = fopen(path, "a");
    if (!f)
        return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    fprintf(f, "%s %ld.%06ld %zu\n%s\n", name, (long)now.tv_sec, now.tv_nsec / 1000, strlen(text), text);
    fclose(f);
}

static void* Next(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

void* gtk_message_dialog_new(void* parent, int flags, int type, int buttons, const char* format, ...)
{
    void* (*real)(void*, int, int, int, const char*, ...) = Next("gtk_message_dialog_new");
    char* text = NULL;
    if (format)
    {
        va_list ap;
        va_start(ap, format);
        if (vasprintf(&text, format, ap) < 0)
            text = NULL;
        va_end(ap);
    }
    Record("message", text ? text : "");
    void* dialog = text ? real(parent, flags, type, buttons, "%s", text) : real(parent, flags, type, buttons, NULL);
    free(text);
    return dialog;
}

void gtk_message_dialog_format_secondary_text(void* dialog, const char* format, ...)
{
    void (*real)(void*, const char*, ...) = Next("gtk_message_dialog_format_secondary_text");
    char* text = NULL;
    if (format)
    {
        va_list ap;
        va_start(ap, format);
        if (vasprintf(&text, format, ap) < 0)
            text = NULL;
        va_end(ap);
    }
    Record("secondary", text ? text : "");
    if (text)
        real(dialog, "%s", text);
    else
        real(dialog, NULL);
    free(text);
}

void gdk_beep(void)
{
    Record("beep", "");
    ((void (*)(void))Next("gdk_beep"))();
}

void gtk_window_deiconify(void* window)
{
    Record("deiconify", "");
    ((void (*)(void*))Next("gtk_window_deiconify"))(window);
}

void gtk_window_present(void* window)
{
    Record("present", "");
    ((void (*)(void*))Next("gtk_window_present"))(window);
}

void gtk_window_set_urgency_hint(void* window, int setting)
{
    Record("urgency", setting ? "1" : "0");
    ((void (*)(void*, int))Next("gtk_window_set_urgency_hint"))(window, setting);
}

int malloc_trim(size_t pad)
{
    int released = ((int (*)(size_t))Next("malloc_trim"))(pad);
    char text[32];
    snprintf(text, sizeof text, "%ld", (long)getpid());
    Record("malloc_trim", text);
    return released;
}

/* The engine's synchronous full collection, which the program's web extension looks up by name:
 * found here first, recorded, then run. */
void JSSynchronousGarbageCollectForDebugging(const void* context)
{
    char text[32];
    snprintf(text, sizeof text, "%ld", (long)getpid());
    Record("full_collection", text);
    ((void (*)(const void*))Next("JSSynchronousGarbageCollectForDebugging"))(context);
}
