#pragma once

#include <string>

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache (the home
// folder from $HOME, or the user's entry when that is unset or relative). Empty when there is no
// such home. Nothing is made.
std::string UserCacheFolder();
