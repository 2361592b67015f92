#include "settings.h"

#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>

#include <cerrno>
#include <ctime>
#include <cwctype>
#include <memory>
#include <string>

#ifdef __WINDOWS__
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

wxString g_exeDirForTesting;

std::unique_ptr<wxFileConfig> OpenSettings(const wxString& path)
{
    return std::make_unique<wxFileConfig>(wxString(), wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE,
                                          wxConvAuto());
}

bool IsRegularFile(const wxString& path)
{
    return wxFileName::FileExists(path);
}

#ifndef __WINDOWS__

// Follows a chain of symbolic links so that a save replaces the file the link points to
// and leaves the link itself in place.
wxString ResolveLinks(const wxString& path)
{
    wxString current = path;
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat st;
        const wxCharBuffer name = current.fn_str();
        if (lstat(name, &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char target[4096];
        const ssize_t n = readlink(name, target, sizeof(target) - 1);
        if (n <= 0)
            return current;
        target[n] = '\0';
        wxFileName next(wxString(target, wxConvFile));
        if (next.IsRelative())
            next.MakeAbsolute(wxFileName(current).GetPath());
        current = next.GetFullPath();
    }
    return current;
}

// A save cut short by a kill leaves its temporary file behind; clear those of earlier runs.
// Recent ones are left alone: another instance may be saving this very moment.
void RemoveStaleTemporaries(const wxString& dir, const wxString& name)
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
            now - st.st_mtime > 600)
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

bool ReplaceFile(const wxString& target, const wxMemoryOutputStream& content)
{
    const wxFileName targetName(target);
    const wxString dir = targetName.GetPath(wxPATH_GET_VOLUME);

    // Keep the old file's permission bits; a new file gets the usual 0666 less the umask.
    mode_t mode;
    struct stat st;
    if (stat(target.fn_str(), &st) == 0)
    {
        mode = st.st_mode & 07777;
    }
    else
    {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    RemoveStaleTemporaries(dir, targetName.GetFullName());
    wxString tempPath = wxFileName(dir, "." + targetName.GetFullName() + ".XXXXXX").GetFullPath();
    wxCharBuffer tempBuf = tempPath.fn_str();
    const int fd = mkstemp(tempBuf.data());
    if (fd < 0)
        return false;
    tempPath = wxString(tempBuf, wxConvFile);

    const auto* buffer = content.GetOutputStreamBuffer();
    const char* data = static_cast<const char*>(buffer->GetBufferStart());
    const size_t size = content.GetSize();

    bool ok = WriteAll(fd, data, size) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(tempBuf, target.fn_str()) == 0;
    if (!ok)
    {
        unlink(tempBuf);
        return false;
    }
    // The rename is done; a failed folder sync only weakens durability, not the file.
    SyncDirectory(dir);
    return true;
}

#else

wxString ResolveLinks(const wxString& path)
{
    return path;
}

bool ReplaceFile(const wxString& target, const wxMemoryOutputStream& content)
{
    const wxFileName targetName(target);
    const wxString tempPath = wxFileName::CreateTempFileName(targetName.GetPathWithSep() + "tavrin");
    if (tempPath.empty())
        return false;
    HANDLE file =
        CreateFileW(tempPath.wc_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        DeleteFileW(tempPath.wc_str());
        return false;
    }
    const auto* buffer = content.GetOutputStreamBuffer();
    DWORD written = 0;
    bool ok = WriteFile(file, buffer->GetBufferStart(), static_cast<DWORD>(content.GetSize()), &written, nullptr) &&
              written == content.GetSize() && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    if (ok)
        ok = MoveFileExW(tempPath.wc_str(), target.wc_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileW(tempPath.wc_str());
    return ok;
}

#endif

void SaveEntry(const wxString& key, const wxString& value, const wxString& cannotMake, const wxString& cannotSave)
{
    const wxFileName file(GetSettingsPath());
    if (!file.DirExists() && !wxFileName::Mkdir(file.GetPath(wxPATH_GET_VOLUME), 0755, wxPATH_MKDIR_FULL))
    {
        wxLogWarning(cannotMake, file.GetPath(wxPATH_GET_VOLUME));
        return;
    }

    // The library writes each line up to its first NUL character: the rest of the line, its
    // end and so the next group header would be lost. Such a value cannot be stored whole.
    if (value.find(wxUniChar(0)) != wxString::npos)
    {
        wxLogWarning(cannotSave, file.GetFullPath());
        return;
    }

    auto config = OpenSettings(file.GetFullPath());
    // The library's own Flush deletes tavrin.ini before renaming its temporary file into
    // place; a crash in between would lose the user's alarms, so the file is written here.
    config->DisableAutoSave();
    config->Write(key, value);
    if (!WriteConfigAtomically(*config, file.GetFullPath()))
        wxLogWarning(cannotSave, file.GetFullPath());
}

} // anonymous namespace

void SetExeDirForTesting(const wxString& dir)
{
    g_exeDirForTesting = dir;
}

wxString GetExeDir()
{
    if (!g_exeDirForTesting.empty())
        return g_exeDirForTesting;
    return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(wxPATH_GET_VOLUME);
}

wxString GetSettingsPath()
{
    return wxFileName(GetExeDir(), "tavrin.ini").GetFullPath();
}

bool IsValidTimeZone(const wxString& zone)
{
    if (zone.length() > 64)
        return false;
    for (const wxUniChar c : zone)
    {
        const wxUniChar::value_type v = c.GetValue();
        if (!(std::iswalnum(static_cast<wint_t>(v)) || v == '+' || v == '-' || v == '/' || v == '_'))
            return false;
    }
    return true;
}

std::optional<wxString> MergeSettingsFile(const wxString& path, StartupSettings& s)
{
    const wxString paths[] = {path};
    for (const wxString& file : paths)
    {
        if (!IsRegularFile(file))
            continue;
        auto config = OpenSettings(file);
        config->SetPath("/clock");

        wxString url = config->Read("url", wxString());
        url.Trim(true).Trim(false);
        if (s.url.empty() && !url.empty())
            s.url = url;

        if (!s.fullScreenGiven && config->HasEntry("fullscreen"))
        {
            config->Read("fullscreen", &s.fullScreen, false);
            s.fullScreenGiven = true;
        }
        if (!s.alarmButtonGiven && config->HasEntry("alarmbutton"))
        {
            config->Read("alarmbutton", &s.alarmButton, false);
            s.alarmButtonGiven = true;
        }
        if (!s.timeZoneGiven && config->HasEntry("timezone"))
        {
            wxString zone = config->Read("timezone", wxString());
            zone.Trim(true).Trim(false);
            s.timeZone = zone;
            s.timeZoneGiven = true;
        }
    }

    if (!IsValidTimeZone(s.timeZone))
    {
        wxString dropped;
        dropped.swap(s.timeZone);
        return dropped;
    }
    return std::nullopt;
}

wxString ReadAlarms()
{
    const wxString paths[] = {GetSettingsPath()};
    for (const wxString& file : paths)
    {
        if (!IsRegularFile(file))
            continue;
        auto config = OpenSettings(file);
        // The list is the page's own text: "$HOME" or "%PATH%" inside it must come back as saved.
        config->SetExpandEnvVars(false);
        if (config->HasEntry("/alarms/list"))
            return config->Read("/alarms/list", "[]");
    }
    return "[]";
}

void SaveTimeZone(const wxString& zone)
{
    SaveEntry("/clock/timezone", zone, "Cannot save the time zone: cannot make %s", "Cannot save the time zone in %s");
}

void SaveAlarms(const wxString& list)
{
    SaveEntry("/alarms/list", list, "Cannot save the alarms: cannot make %s", "Cannot save the alarms in %s");
}

bool WriteConfigAtomically(wxFileConfig& config, const wxString& path)
{
    wxMemoryOutputStream content;
    if (!config.Save(content, wxConvUTF8))
        return false;
    return ReplaceFile(ResolveLinks(path), content);
}
