// The folders of the user's own where the claim on Linux is held.
#include "single_instance_linux.h"

#include "user_folders.h"

#include <wx/filename.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{

// A folder that only this user can enter: owned by the user, and no one else may write or search
// it. A runtime folder that is not (a clock started by su, or by another user's session) would let
// others take the claim or listen in the clock's place.
bool IsPrivateFolder(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0077) == 0;
}

// Opens base/name, made 0700 if missing, if it is a folder of the user's own that nobody
// else may enter; empty when it is, else why not.
wxString OpenPrivate(const std::string& base, const char* name, bool makeBase, int& out)
{
    out = -1;
    const wxString shown(base.c_str(), wxConvFile);
    if (makeBase)
        wxFileName::Mkdir(shown, 0700, wxPATH_MKDIR_FULL);
    const int parent = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return wxString::Format("cannot open %s: %s", shown, SystemError(errno));
    const wxString path = shown + "/" + name;
    wxString problem;
    if (mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        problem = wxString::Format("cannot make %s: %s", path, SystemError(errno));
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(parent);
    if (fd < 0)
        return problem.empty() ? wxString::Format("cannot open %s: %s", path, SystemError(errno)) : problem;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0))
    {
        close(fd);
        return wxString::Format("%s is not a folder of this user's own", path);
    }
    out = fd;
    return wxString();
}

} // anonymous namespace

wxString SystemError(int error)
{
    return wxString(strerror(error), wxConvLocal);
}

PrivateFolders OpenPrivateFolders()
{
    std::vector<std::pair<int, std::string>> folders;
    wxString folderProblem;
    std::vector<std::string> runtimes;
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        runtimes.push_back(runtime);
    const std::string logind = "/run/user/" + std::to_string(geteuid());
    if (runtimes.empty() || runtimes[0] != logind)
        runtimes.push_back(logind);
    for (const std::string& base : runtimes)
    {
        const int parent = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool usable = parent >= 0 && IsPrivateFolder(parent);
        if (parent >= 0)
            close(parent);
        int fd = -1;
        const wxString problem = usable ? OpenPrivate(base, "tavrin", false, fd) : wxString();
        if (fd >= 0)
            folders.emplace_back(fd, base + "/tavrin");
        else if (folderProblem.empty() && !problem.empty())
            folderProblem = problem;
    }
    if (const std::string cache = UserCacheFolder(); !cache.empty())
    {
        int fd = -1;
        const wxString problem = OpenPrivate(cache, "tavrin-runtime", true, fd);
        if (fd >= 0)
            folders.emplace_back(fd, cache + "/tavrin-runtime");
        else if (folders.empty())
            folderProblem = problem;
    }
    else if (folders.empty())
    {
        folderProblem = "there is no runtime folder and no home folder";
    }
    if (!folders.empty())
        folderProblem.clear();
    return {std::move(folders), folderProblem};
}
