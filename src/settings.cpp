#include "settings.h"

#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/strconv.h>
#include <wx/utils.h>

#include <cerrno>
#include <ctime>
#include <cwctype>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef __WINDOWS__
#include <windows.h>
#include <wx/file.h>
#else
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

wxString g_exeDirForTesting;
SettingsReplaceWatcher* g_replaceWatcher = nullptr;

std::vector<std::string> SplitLines(const std::string& text, std::string* eol, bool* finalEol);

// The configuration over text already decoded; it never touches the file itself.
std::unique_ptr<wxFileConfig> ConfigOver(const SettingsText& settings)
{
    const wxScopedCharBuffer utf8 = settings.text.utf8_str();
    std::string text;
    const std::string blank = settings.blankLine.utf8_string();
    for (const std::string& line : SplitLines(std::string(utf8.data(), utf8.length()), nullptr, nullptr))
        text += (line.empty() ? blank : line) + "\n";
    wxMemoryInputStream stream(text.data(), text.size());
    return std::make_unique<wxFileConfig>(stream, wxConvUTF8);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const char* data, size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < size)
    {
        const unsigned c = p[i];
        size_t more;
        unsigned min;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3, min = 0x10000;
        else
            return false;
        if (size - i <= more)
            return false;
        unsigned cp = c & (0x3F >> more);
        for (size_t k = 1; k <= more; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// Splits at "\r\n", "\n" or "\r", as the configuration does; each line without its end.
// Reports the first line end met and whether the text ends with one.
std::vector<std::string> SplitLines(const std::string& text, std::string* eol, bool* finalEol)
{
    std::vector<std::string> lines;
    size_t start = 0;
    bool ended = true;
    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (c != '\n' && c != '\r')
        {
            ++i;
            ended = false;
            continue;
        }
        const size_t width = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        if (eol && lines.empty())
            *eol = text.substr(i, width);
        lines.push_back(text.substr(start, i - start));
        i += width;
        start = i;
        ended = true;
    }
    if (!ended)
        lines.push_back(text.substr(start));
    if (finalEol)
        *finalEol = ended;
    return lines;
}

struct Bom
{
    const char* bytes;
    size_t size;
    SettingsText::Encoding encoding;
};

// Longest first: the UTF-32 LE mark begins with the UTF-16 LE one.
const Bom kBoms[] = {
    {"\xFF\xFE\x00\x00", 4, SettingsText::Encoding::Utf32LE}, {"\x00\x00\xFE\xFF", 4, SettingsText::Encoding::Utf32BE},
    {"\xEF\xBB\xBF", 3, SettingsText::Encoding::Utf8Bom},     {"\xFF\xFE", 2, SettingsText::Encoding::Utf16LE},
    {"\xFE\xFF", 2, SettingsText::Encoding::Utf16BE},
};

std::unique_ptr<wxMBConv> WideConv(SettingsText::Encoding encoding)
{
    switch (encoding)
    {
    case SettingsText::Encoding::Utf16LE:
        return std::make_unique<wxMBConvUTF16LE>();
    case SettingsText::Encoding::Utf16BE:
        return std::make_unique<wxMBConvUTF16BE>();
    case SettingsText::Encoding::Utf32LE:
        return std::make_unique<wxMBConvUTF32LE>();
    case SettingsText::Encoding::Utf32BE:
        return std::make_unique<wxMBConvUTF32BE>();
    default:
        return nullptr;
    }
}

const Bom* BomOf(SettingsText::Encoding encoding)
{
    for (const Bom& bom : kBoms)
        if (bom.encoding == encoding)
            return &bom;
    return nullptr;
}

#ifndef __WINDOWS__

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

bool ReplaceFile(const wxString& target, const std::string& content)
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
    SettingsReplaceWatcher* const watcher = g_replaceWatcher;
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

#else

bool ReplaceFile(const wxString& target, const std::string& content)
{
    // The user marked the file read-only: Windows refuses to replace it, and so do we, whatever
    // the layer underneath would do.
    const DWORD attributes = GetFileAttributesW(target.wc_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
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
    DWORD written = 0;
    bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
              written == content.size() && FlushFileBuffers(file);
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
    if (!CanStoreText(value))
    {
        wxLogWarning(cannotSave, file.GetFullPath());
        return;
    }

    // A file that is there but could not be read would be replaced by one with only this
    // entry: the url, the zone and the alarms in it would be gone. It is left as it is.
    LoadedSettings settings = LoadSettings(file.GetFullPath());
    if (settings.state == LoadedSettings::State::Unreadable)
    {
        wxLogWarning(cannotSave, file.GetFullPath());
        return;
    }
    settings.config->Write(key, value);
    if (!WriteConfigAtomically(*settings.config, file.GetFullPath(), settings.text))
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

wxString RealSettingsPath(const wxString& path)
{
#ifndef __WINDOWS__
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
#else
    return path;
#endif
}

void SetSettingsReplaceWatcher(SettingsReplaceWatcher* watcher)
{
    g_replaceWatcher = watcher;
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
        LoadedSettings settings = LoadSettings(file);
        if (settings.state == LoadedSettings::State::Unreadable)
            wxLogWarning("Cannot read the settings in %s; the clock leaves the file as it is", file);
        if (settings.state != LoadedSettings::State::Read)
            continue;
        wxFileConfig* config = settings.config.get();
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
        LoadedSettings settings = LoadSettings(file);
        if (settings.state != LoadedSettings::State::Read)
            continue;
        wxFileConfig* config = settings.config.get();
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

bool CanStoreText(const wxString& text)
{
    // Where wchar_t is 16 bits the string's units are UTF-16, and a pair is two of them.
    for (auto it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar::value_type c = (*it).GetValue();
        if (c == 0)
            return false;
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        auto next = it + 1;
        if (sizeof(wchar_t) == 2 && c <= 0xDBFF && next != text.end() && (*next).GetValue() >= 0xDC00 &&
            (*next).GetValue() <= 0xDFFF)
        {
            it = next;
            continue;
        }
        return false;
    }
    return true;
}

std::optional<SettingsText> DecodeSettings(const std::string& bytes)
{
    SettingsText result;
    size_t skip = 0;
    for (const Bom& bom : kBoms)
    {
        if (bytes.compare(0, bom.size, bom.bytes, bom.size) == 0)
        {
            result.encoding = bom.encoding;
            skip = bom.size;
            break;
        }
    }

    if (const auto conv = WideConv(result.encoding))
    {
        size_t length = 0;
        const wxWCharBuffer wide = conv->cMB2WC(bytes.data() + skip, bytes.size() - skip, &length);
        if (!wide.data() && bytes.size() > skip)
            return std::nullopt;
        result.text = wxString(wide.data(), length);
        // Where wchar_t is 16 bits the conversion copies an unpaired surrogate unchecked.
        if (!CanStoreText(result.text))
            return std::nullopt;
        const wxScopedCharBuffer utf8 = result.text.utf8_str();
        SplitLines(std::string(utf8.data(), utf8.length()), &result.eol, &result.finalEol);
        return result;
    }

    const std::string body = bytes.substr(skip);
    if (body.find('\0') != std::string::npos)
        return std::nullopt;
    if (IsUtf8(body.data(), body.size()))
    {
        result.text = wxString::FromUTF8(body.data(), body.size());
        SplitLines(body, &result.eol, &result.finalEol);
        return result;
    }
    // A file marked as UTF-8 must be UTF-8 throughout.
    if (result.encoding == SettingsText::Encoding::Utf8Bom)
        return std::nullopt;

    // No mark and not UTF-8 as a whole: decode line by line, so that one stray byte changes
    // how its own line is read and no other.
    const std::vector<std::string> lines = SplitLines(body, &result.eol, &result.finalEol);
    std::string utf8;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        wxString text;
        if (IsUtf8(line.data(), line.size()))
        {
            text = wxString::FromUTF8(line.data(), line.size());
        }
        else
        {
            text = wxString(line.data(), wxConvISO8859_1, line.size());
            result.rawLines[i] = line;
        }
        result.text += text;
        if (i + 1 < lines.size() || result.finalEol)
            result.text += "\n";
    }
    return result;
}

std::string EncodeSettings(const std::string& savedUtf8, const SettingsText& original)
{
    std::string out;
    if (const Bom* bom = BomOf(original.encoding))
        out.assign(bom->bytes, bom->size);

    const std::vector<std::string> lines = SplitLines(savedUtf8, nullptr, nullptr);
    // The file's lines as the configuration read them (a blank line as the blank-line comment).
    const std::string blank = original.blankLine.utf8_string();
    const wxScopedCharBuffer was = original.text.utf8_str();
    std::vector<std::string> before = SplitLines(std::string(was.data(), was.length()), nullptr, nullptr);
    for (std::string& line : before)
        if (line.empty())
            line = blank;

    // A save changes one entry: the lines before the change and after it are the file's own,
    // found by position. Looking a line up by its text would match another line that reads the
    // same, such as a UTF-8 line beside a Latin-1 one.
    size_t head = 0;
    while (head < lines.size() && head < before.size() && lines[head] == before[head])
        ++head;
    size_t tail = 0;
    while (tail < lines.size() - head && tail < before.size() - head &&
           lines[lines.size() - 1 - tail] == before[before.size() - 1 - tail])
        ++tail;
    const auto originalLine = [&](size_t i) -> std::optional<size_t>
    {
        if (i < head)
            return i;
        if (i >= lines.size() - tail)
            return before.size() - (lines.size() - i);
        return std::nullopt;
    };
    // A file whose last line had no line end keeps it so when that line is unchanged.
    const bool dropFinalEol =
        !original.finalEol && !lines.empty() && !before.empty() && originalLine(lines.size() - 1) == before.size() - 1;

    std::string body;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        const std::optional<size_t> at = originalLine(i);
        const auto raw = at ? original.rawLines.find(*at) : original.rawLines.end();
        if (line != blank)
            body += raw != original.rawLines.end() ? raw->second : line;
        if (i + 1 < lines.size() || !dropFinalEol)
            body += original.eol;
    }

    if (const auto conv = WideConv(original.encoding))
    {
        const wxString text = wxString::FromUTF8(body.data(), body.size());
        size_t length = 0;
        const wxCharBuffer encoded = conv->cWC2MB(text.wc_str(), text.length(), &length);
        if (encoded.data())
            out.append(encoded.data(), length);
        return out;
    }
    return out + body;
}

namespace
{

void ChooseBlankLine(SettingsText& settings)
{
    settings.blankLine = "#tavrin:blank";
    while (settings.text.find(settings.blankLine) != wxString::npos)
        settings.blankLine += "~";
}

} // anonymous namespace

LoadedSettings LoadSettings(const wxString& path)
{
    LoadedSettings result;
#ifndef __WINDOWS__
    // Not blocking: a FIFO in place of the file must not hang the clock. The file a save
    // would write, found the same way.
    const int fd = open(RealSettingsPath(path).fn_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        result.state =
            errno == ENOENT || errno == ENOTDIR ? LoadedSettings::State::Missing : LoadedSettings::State::Unreadable;
    }
    else
    {
        struct stat st;
        std::string bytes;
        bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kMaxSettingsFileSize;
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
            ok = ok && got <= kMaxSettingsFileSize && got <= static_cast<size_t>(st.st_size);
            bytes.resize(got);
        }
        close(fd);
        std::optional<SettingsText> decoded;
        if (ok)
            decoded = DecodeSettings(bytes);
        if (decoded)
        {
            result.state = LoadedSettings::State::Read;
            result.text = std::move(*decoded);
        }
        else
        {
            result.state = LoadedSettings::State::Unreadable;
        }
    }
#else
    if (wxFileName::Exists(path))
    {
        result.state = LoadedSettings::State::Unreadable;
        wxFile file;
        wxString unused;
        if (wxFileName::FileExists(path) && wxFileName(path).GetSize() <= kMaxSettingsFileSize && file.Open(path))
        {
            std::string bytes(static_cast<size_t>(file.Length()), '\0');
            if (file.Read(&bytes[0], bytes.size()) == static_cast<ssize_t>(bytes.size()))
            {
                if (auto decoded = DecodeSettings(bytes))
                {
                    result.state = LoadedSettings::State::Read;
                    result.text = std::move(*decoded);
                }
            }
        }
    }
#endif
    if (result.state != LoadedSettings::State::Read)
        result.text = SettingsText();
    ChooseBlankLine(result.text);
    result.config = ConfigOver(result.text);
    return result;
}

bool WriteConfigAtomically(wxFileConfig& config, const wxString& path, const SettingsText& original)
{
    wxMemoryOutputStream content;
    if (!config.Save(content, wxConvUTF8))
        return false;
    const auto* buffer = content.GetOutputStreamBuffer();
    const std::string saved(static_cast<const char*>(buffer->GetBufferStart()), content.GetSize());
    return ReplaceFile(RealSettingsPath(path), EncodeSettings(saved, original));
}

namespace
{

// What the page's entries leave free below kMaxSettingsFileSize: the largest alarms list,
// 32,767 characters each escaped to two, in a file written as UTF-32.
constexpr size_t kAlarmsReserve = 256 * 1024;

std::string EncodedBytes(wxFileConfig& config, const SettingsText& original, bool& ok)
{
    wxMemoryOutputStream content;
    ok = config.Save(content, wxConvUTF8);
    const auto* buffer = content.GetOutputStreamBuffer();
    const std::string saved(static_cast<const char*>(buffer->GetBufferStart()), content.GetSize());
    return EncodeSettings(saved, original);
}

// Applies change to the [page] group and saves the file, as the other saves do. change returns
// false when it changed nothing: the file is then not written.
void ChangePageEntries(const std::function<bool(wxFileConfig&)>& change)
{
    const wxFileName file(GetSettingsPath());
    const wxString path = file.GetFullPath();
    if (!file.DirExists() && !wxFileName::Mkdir(file.GetPath(wxPATH_GET_VOLUME), 0755, wxPATH_MKDIR_FULL))
    {
        wxLogWarning("Cannot save the clock page's settings: cannot make %s", file.GetPath(wxPATH_GET_VOLUME));
        return;
    }
    LoadedSettings settings = LoadSettings(path);
    if (settings.state == LoadedSettings::State::Unreadable)
    {
        wxLogWarning("Cannot save the clock page's settings in %s", path);
        return;
    }
    wxFileConfig& config = *settings.config;
    // The values are the page's own text: "$HOME" in one must come back as saved.
    config.SetExpandEnvVars(false);
    bool ok = true;
    const size_t before = EncodedBytes(config, settings.text, ok).size();
    if (!change(config))
        return;
    const size_t after = EncodedBytes(config, settings.text, ok).size();
    // A file the program would then refuse to read would take the alarms with it; a save that
    // makes the file no larger is always let through.
    if (!ok || (after > before && after > kMaxSettingsFileSize - kAlarmsReserve) ||
        !WriteConfigAtomically(config, path, settings.text))
        wxLogWarning("Cannot save the clock page's settings in %s", path);
}

} // anonymous namespace

bool IsValidPageKey(const wxString& key)
{
    if (key.empty() || key.length() > 64)
        return false;
    for (const wxUniChar c : key)
    {
        const wxUniChar::value_type v = c.GetValue();
        if (!((v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9') || v == '.' || v == '_' ||
              v == '-'))
            return false;
    }
    return true;
}

std::map<wxString, wxString> ReadPageEntries()
{
    std::map<wxString, wxString> entries;
    LoadedSettings settings = LoadSettings(GetSettingsPath());
    if (settings.state != LoadedSettings::State::Read)
        return entries;
    wxFileConfig& config = *settings.config;
    config.SetExpandEnvVars(false);
    if (!config.HasGroup("/page"))
        return entries;
    config.SetPath("/page");
    wxString name;
    long index = 0;
    for (bool more = config.GetFirstEntry(name, index); more; more = config.GetNextEntry(name, index))
    {
        if (IsValidPageKey(name))
            entries[name] = config.Read(name, wxString());
    }
    return entries;
}

void SavePageEntry(const wxString& key, const wxString& value)
{
    if (!CanStoreText(value))
    {
        wxLogWarning("Cannot save the clock page's settings in %s", GetSettingsPath());
        return;
    }
    ChangePageEntries(
        [&](wxFileConfig& config)
        {
            const wxString entry = "/page/" + key;
            wxString old;
            if (config.Read(entry, &old) && old == value)
                return false;
            return config.Write(entry, value);
        });
}

void RemovePageEntry(const wxString& key)
{
    ChangePageEntries([&](wxFileConfig& config) { return config.DeleteEntry("/page/" + key, true); });
}
