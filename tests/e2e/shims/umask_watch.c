/* Preloaded into the program by the umask test (test_alarm_safety.py): every call of umask() is written, with its
 * argument, to the file named by TAVRIN_UMASK_LOG. A process with threads must never set its
 * umask to 0, not even for a moment: a file another thread makes meanwhile is world-writable. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

mode_t umask(mode_t mask)
{
    static mode_t (*real)(mode_t) = NULL;
    if (!real)
        real = (mode_t(*)(mode_t))dlsym(RTLD_NEXT, "umask");
    const char* log = getenv("TAVRIN_UMASK_LOG");
    if (log && *log)
    {
        int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            char line[32];
            int n = snprintf(line, sizeof(line), "%03o\n", (unsigned)mask);
            if (n > 0 && write(fd, line, (size_t)n) < 0)
                n = 0;
            close(fd);
        }
    }
    return real(mask);
}
