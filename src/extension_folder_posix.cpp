#include "extension_folder.h"

#include "user_folders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace
{

// Nobody but the user (or root) can rename or replace what lies in it.
bool OnlyUserMayChange(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_uid == geteuid() || st.st_uid == 0) &&
           (st.st_mode & 0022) == 0;
}

// A folder (not a link to one) of the user's that nobody else may enter.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0077) == 0;
}

std::string Private(const std::string& parent, const char* name)
{
    if (parent.empty() || parent[0] != '/' || !OnlyUserMayChange(parent))
        return std::string();
    const std::string path = parent + "/" + name;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return std::string();
    if ((st.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0)
        return std::string();
    return path;
}

// The cache folder, made if missing (the private folder below needs its parent).
std::string CacheFolder()
{
    const std::string cache = UserCacheFolder();
    if (!cache.empty())
        mkdir(cache.c_str(), 0700);
    return cache;
}

// 64-bit FNV-1a: the same files name the same folder in every build.
std::string Key(const std::vector<std::string>& files)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::string& file : files)
    {
        for (unsigned char c : file)
            hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0) * 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Link name to target. Two files of the same name get a number in front.
std::map<std::string, std::string> Links(const std::vector<std::string>& files)
{
    std::map<std::string, std::string> links;
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        const std::size_t slash = files[i].rfind('/');
        std::string name = files[i].substr(slash == std::string::npos ? 0 : slash + 1);
        if (links.count(name))
            name = std::to_string(i) + "-" + name;
        links[name] = files[i];
    }
    return links;
}

bool Holds(const std::string& folder, const std::map<std::string, std::string>& links)
{
    if (!IsPrivateFolder(folder))
        return false;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    std::size_t seen = 0;
    bool good = true;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        ++seen;
        const auto link = links.find(name);
        char target[4096];
        const ssize_t size =
            link == links.end() ? -1 : readlink((folder + "/" + name).c_str(), target, sizeof target - 1);
        if (size < 0 || std::string(target, static_cast<std::size_t>(size)) != link->second)
        {
            good = false;
            break;
        }
    }
    closedir(dir);
    return good && seen == links.size();
}

// Removes a folder of the program's making: its links and files, then the folder itself.
void RemoveFolder(const std::string& folder)
{
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                unlink((folder + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(folder.c_str());
}

} // anonymous namespace

std::string PrivateRuntimeFolder()
{
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"))
    {
        if (std::string folder = Private(runtime, "tavrin"); !folder.empty())
            return folder;
    }
    return Private(CacheFolder(), "tavrin-runtime");
}

std::string SharedExtensionFolder(const std::string& base, const std::vector<std::string>& files)
{
    if (base.empty() || files.empty() || !IsPrivateFolder(base))
        return std::string();
    const std::map<std::string, std::string> links = Links(files);
    const std::string folder = base + "/web-extensions-" + Key(files);
    if (Holds(folder, links))
        return folder;

    // Made whole beside it and renamed into place, so that a start never finds half a folder.
    std::string made = base + "/.web-extensions-XXXXXX";
    if (!mkdtemp(&made[0]))
        return std::string();
    for (const auto& [name, target] : links)
    {
        if (symlink(target.c_str(), (made + "/" + name).c_str()) != 0)
        {
            RemoveFolder(made);
            return std::string();
        }
    }
    if (rename(made.c_str(), folder.c_str()) == 0)
        return folder;
    if (Holds(folder, links))
    {
        // Another start made it meanwhile.
        RemoveFolder(made);
        return folder;
    }
    struct stat st;
    if (lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        RemoveFolder(folder);
    else
        unlink(folder.c_str());
    if (rename(made.c_str(), folder.c_str()) == 0)
        return folder;
    const bool madeByAnother = Holds(folder, links);
    RemoveFolder(made);
    return madeByAnother ? folder : std::string();
}
