/* Preloaded into the program by the settings tests: every attempt to put a file in place of a
 * file named by TAVRIN_FAIL_REPLACE (a base name such as "tavrin.ini") fails, whether by rename
 * or by opening that file for writing, as on a file system that refuses to replace it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

/* Decides for the rename, open and fopen wrappers alike whether a call is to fail, by comparing
   only the last part of the path with the variable. The directory plays no part: with "tavrin.ini"
   set, "/tmp/a/tavrin.ini" and a bare "tavrin.ini" both match, while "tavrin.ini.new" does not, so
   a temporary file beside the target can still be written. */
static int Refused(const char* path)
{
    /* Read afresh on each call, so a change of the variable inside the process counts from the
       next call on. */
    const char* name = getenv("TAVRIN_FAIL_REPLACE");
    /* With the variable unset or empty nothing is refused, and the wrappers just pass calls on. A
       null path also goes through to the real function, which gives its own answer. */
    if (!name || !*name || !path)
        return 0;
    const char* base = strrchr(path, '/');
    /* Without a slash strrchr gives null and the whole path is the base name. A path ending in a
       slash leaves an empty base, which cannot equal the non-empty name. */
    base = base ? base + 1 : path;
    return strcmp(base, name) == 0;
}

/* Tells opens that may change or create the file from plain reads, which must keep working so that
   the program can still load the file. */
static int Writes(int flags)
{
    /* O_RDONLY is 0 on Linux and has no bit to test, so the writing flags are looked for instead.
       O_RDONLY | O_CREAT counts as writing too, since it can make the file. */
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

/* Only the destination is judged: moving the named file away to another name still works. */
int rename(const char* from, const char* to)
{
    if (Refused(to))
    {
        /* The real function has not been called, so both files stay as they were. The caller sees
           an ordinary failure, -1 with errno set. */
        errno = EACCES;
        return -1;
    }
    /* RTLD_NEXT finds the definition that comes after this library in the search order. Calling
       rename by name here would enter this wrapper again without end. */
    int (*real)(const char*, const char*) = dlsym(RTLD_NEXT, "rename");
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    /* toDir need not be resolved, because the base name alone decides. */
    if (Refused(to))
    {
        errno = EACCES;
        return -1;
    }
    int (*real)(int, const char*, int, const char*) = dlsym(RTLD_NEXT, "renameat");
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    /* The flags do not matter to the refusal: even with RENAME_NOREPLACE and no such file yet, the
       call fails with EACCES. */
    if (Refused(to))
    {
        errno = EACCES;
        return -1;
    }
    int (*real)(int, const char*, int, const char*, unsigned int) = dlsym(RTLD_NEXT, "renameat2");
    return real(fromDir, from, toDir, to, flags);
}

/* The mode is an optional argument, so it is fetched from the variable arguments. For O_WRONLY |
   O_TRUNC it stays 0 and is handed on, where the real function ignores it. #name turns the macro's
   argument into the string for dlsym, so each wrapper forwards to its own namesake. */
#define OPEN_WRAPPER(name)                                                                         \
    int name(const char* path, int flags, ...)                                                    \
    {                                                                                              \
        mode_t mode = 0;                                                                           \
        if (flags & (O_CREAT | O_TMPFILE))                                                         \
        {                                                                                          \
            va_list args;                                                                          \
            va_start(args, flags);                                                                 \
            mode = va_arg(args, mode_t);                                                           \
            va_end(args);                                                                          \
        }                                                                                          \
        if (Writes(flags) && Refused(path))                                                        \
        {                                                                                          \
            errno = EACCES;                                                                        \
            return -1;                                                                             \
        }                                                                                          \
        int (*real)(const char*, int, ...) = dlsym(RTLD_NEXT, #name);                             \
        return real(path, flags, mode);                                                            \
    }

/* A preloaded function catches only calls made under its own name, and programs built for large
   files call the 64 variants, so both are defined. fopen needs wrappers of its own as well, since
   the C library does not go through the exported open; there the mode string decides, "r" passing
   and "r+" being refused. */
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)

#define OPENAT_WRAPPER(name)                                                                       \
    int name(int dir, const char* path, int flags, ...)                                           \
    {                                                                                              \
        mode_t mode = 0;                                                                           \
        if (flags & (O_CREAT | O_TMPFILE))                                                         \
        {                                                                                          \
            va_list args;                                                                          \
            va_start(args, flags);                                                                 \
            mode = va_arg(args, mode_t);                                                           \
            va_end(args);                                                                          \
        }                                                                                          \
        if (Writes(flags) && Refused(path))                                                        \
        {                                                                                          \
            errno = EACCES;                                                                        \
            return -1;                                                                             \
        }                                                                                          \
        int (*real)(int, const char*, int, ...) = dlsym(RTLD_NEXT, #name);                        \
        return real(dir, path, flags, mode);                                                       \
    }

OPENAT_WRAPPER(openat)
OPENAT_WRAPPER(openat64)

#define FOPEN_WRAPPER(name)                                                                        \
    FILE* name(const char* path, const char* mode)                                                \
    {                                                                                              \
        if (strpbrk(mode, "wa+") && Refused(path))                                                 \
        {                                                                                          \
            errno = EACCES;                                                                        \
            return NULL;                                                                           \
        }                                                                                          \
        FILE* (*real)(const char*, const char*) = dlsym(RTLD_NEXT, #name);                        \
        return real(path, mode);                                                                   \
    }

FOPEN_WRAPPER(fopen)
FOPEN_WRAPPER(fopen64)
