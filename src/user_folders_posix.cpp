/*
 * Builds the cache path from the environment or the password database, without checking that the
 * folder exists.
 */
#include "user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

std::string UserCacheFolder()
{
    if (const char* cache = getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return cache;
    const char* home = getenv("HOME");
    if (!home || home[0] != '/')
    {
        const passwd* user = getpwuid(geteuid());
        home = user ? user->pw_dir : nullptr;
    }
    // Tested again because the user's entry may be missing or hold a relative path.
    return home && home[0] == '/' ? std::string(home) + "/.cache" : std::string();
}
