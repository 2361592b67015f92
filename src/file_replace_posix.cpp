#include "file_replace.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The parent folder and the last name of an absolute path ("/a/b" -> "/a", "b").
void SplitPath(const std::string& path, std::string& dir, std::string& name)
{
    const size_t slash = path.find_last_of('/');
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name)
{
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Whether a save may put a new file in the place of this one. A rename would quietly undo what
// the file's owner set: a file made read-only stays read-only on Windows too (the system refuses
// there), one of another user would become ours, and one with other names (hard links) would be
// split from them, which go on holding the old settings. Root passes every permission check, so
// the owner's write bit is looked at as well as the system's answer.
bool MayReplace(const struct stat& st, bool systemAllowsWriting)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid() && (st.st_mode & S_IWUSR) != 0 &&
           systemAllowsWriting;
}

// A save cut short by a kill leaves its temporary file behind; clear those of earlier runs that
// are older than minAge seconds (another instance may be saving this very moment) and are ours.
void RemoveStaleTemporaries(const wxString& dir, const wxString& name, time_t minAge = 600)
{
    const std::string prefix = std::string(".") + static_cast<const char*>(name.fn_str()) + ".";
    DIR* folder = opendir(dir.fn_str());
    if (!folder)
        return;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(folder))
    {
        const std::string file = entry->d_name;
        if (file.size() != prefix.size() + 6 || file.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat st;
        if (fstatat(dirfd(folder), file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == geteuid() && now - st.st_mtime >= minAge)
            unlinkat(dirfd(folder), file.c_str(), 0);
    }
    closedir(folder);
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SyncDirectory(const wxString& dir)
{
    const int fd = open(dir.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return ok;
}

// Creates the temporary file beside the target as open() creates any file, so the umask
// applies; the umask itself is never changed (that would touch every thread's new files).
int CreateTemporary(const wxString& dir, const wxString& name, mode_t mode, wxCharBuffer& path)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string suffix;
        for (int i = 0; i < 6; ++i)
            suffix += kLetters[std::uniform_int_distribution<int>(0, sizeof(kLetters) - 2)(random)];
        path = wxFileName(dir, "." + name + "." + suffix).GetFullPath().fn_str();
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // anonymous namespace

wxString RealFilePath(const wxString& path)
{
    // Resolved on the disk, never by folding ".." in the text: "a/link/../b" is b beside the
    // link's target, wherever that is. A name that is not there yet (the file, or a link's
    // target) is found in its folder's real path.
    std::string current = static_cast<const char*>(path.fn_str());
    if (current.empty() || current[0] != '/')
        current = JoinPath(static_cast<const char*>(wxGetCwd().fn_str()), current);
    for (int hops = 0; hops < 40; ++hops)
    {
        char resolved[PATH_MAX];
        if (realpath(current.c_str(), resolved))
            return wxString(resolved, wxConvFile);
        std::string dir, name;
        SplitPath(current, dir, name);
        if (name.empty() || name == "." || name == ".." || !realpath(dir.c_str(), resolved))
            break;
        const std::string there = JoinPath(resolved, name);
        struct stat st;
        if (lstat(there.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return wxString(there.c_str(), wxConvFile);
        // A link to a file that does not exist yet: on to where it points.
        char target[PATH_MAX];
        const ssize_t n = readlink(there.c_str(), target, sizeof(target) - 1);
        if (n <= 0)
            return wxString(there.c_str(), wxConvFile);
        target[n] = '\0';
        current = target[0] == '/' ? std::string(target) : JoinPath(resolved, target);
    }
    return wxString(current.c_str(), wxConvFile);
}

FileBytes ReadFileBytes(const wxString& path, size_t maxSize)
{
    FileBytes result;
    // Not blocking: a FIFO in place of the file must not hang the clock.
    const int fd = open(path.fn_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        result.state = errno == ENOENT || errno == ENOTDIR ? FileBytes::State::Missing : FileBytes::State::Unreadable;
        return result;
    }
    struct stat st;
    std::string& bytes = result.bytes;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= maxSize;
    if (ok)
    {
        bytes.resize(static_cast<size_t>(st.st_size) + 1);
        size_t got = 0;
        while (got < bytes.size())
        {
            const ssize_t n = read(fd, &bytes[got], bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        // It grew while being read: past the limit, or being written by someone else.
        ok = ok && got <= maxSize && got <= static_cast<size_t>(st.st_size);
        bytes.resize(got);
    }
    close(fd);
    if (!ok)
    {
        bytes.clear();
        result.state = FileBytes::State::Unreadable;
        return result;
    }
    result.state = FileBytes::State::Read;
    return result;
}

bool ReplaceFileAtomically(const wxString& target, const std::string& content, FileReplaceWatcher* watcher)
{
    const wxFileName targetName(target);
    const wxString dir = targetName.GetPath(wxPATH_GET_VOLUME);

    // The old file's permission bits are kept: the temporary file is made with no more than
    // them and then given exactly them. A new file gets the usual 0666 less the umask.
    struct stat st;
    const bool existed = stat(target.fn_str(), &st) == 0;
    if (existed && !MayReplace(st, access(target.fn_str(), W_OK) == 0))
        return false;
    const mode_t mode = existed ? (st.st_mode & 0777) : 0666;

    RemoveStaleTemporaries(dir, targetName.GetFullName());
    wxCharBuffer tempBuf;
    const int fd = CreateTemporary(dir, targetName.GetFullName(), mode, tempBuf);
    if (fd < 0)
        return false;

    bool ok = (!existed || fchmod(fd, st.st_mode & 07777) == 0) && WriteAll(fd, content.data(), content.size()) &&
              fsync(fd) == 0;
    if (ok && watcher)
        watcher->BeforeReplace(target, fd);
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(tempBuf, target.fn_str()) == 0;
    if (watcher)
        watcher->AfterReplace(ok);
    if (!ok)
    {
        unlink(tempBuf);
        return false;
    }
    // The rename is done; a failed folder sync only weakens durability, not the file.
    SyncDirectory(dir);
    return true;
}

void RemoveSaveLeftovers(const wxString& target)
{
    const wxFileName name(target);
    RemoveStaleTemporaries(name.GetPath(wxPATH_GET_VOLUME), name.GetFullName(), 0);
}
