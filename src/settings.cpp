#include "settings.h"

#include "file_replace.h"
#include "pending_saves.h"
#include "settings_text.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <cwctype>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace
{

wxString g_exeDirForTesting;
FileReplaceWatcher* g_replaceWatcher = nullptr;

// tavrin.ini opened for one operation.
struct LoadedSettings
{
    enum class State
    {
        Missing,   // no file: an empty configuration
        Read,      // the configuration holds the file's entries
        Unreadable // the file exists but could not be read: it must not be replaced
    };
    State state = State::Missing;
    std::unique_ptr<wxFileConfig> config;
    SettingsText text;
};

LoadedSettings LoadSettings(const wxString& path)
{
    LoadedSettings result;
    // The file a save would write, found the same way.
    const FileBytes file = ReadFileBytes(RealSettingsPath(path), kMaxSettingsFileSize);
    std::optional<SettingsText> decoded;
    if (file.state == FileBytes::State::Read)
        decoded = DecodeSettings(file.bytes);
    if (decoded)
    {
        result.state = LoadedSettings::State::Read;
        result.text = std::move(*decoded);
    }
    else if (file.state != FileBytes::State::Missing)
    {
        result.state = LoadedSettings::State::Unreadable;
    }
    result.config = ConfigOver(result.text);
    return result;
}

// Which message a failed save of an entry gives.
struct SaveMessages
{
    const char* cannotMake;
    const char* cannotSave;
};

SaveMessages MessagesFor(const wxString& key)
{
    if (key == "/clock/timezone")
        return {"Cannot save the time zone: cannot make %s", "Cannot save the time zone in %s"};
    if (key == "/alarms/list")
        return {"Cannot save the alarms: cannot make %s", "Cannot save the alarms in %s"};
    if (key == "/alarms/startclock")
        return {"Cannot save the choice for the alarms: cannot make %s", "Cannot save the choice for the alarms in %s"};
    return {"Cannot save the clock page's settings: cannot make %s", "Cannot save the clock page's settings in %s"};
}

using Changes = std::map<wxString, std::optional<wxString>>;

// One warning for each kind of entry among keys, not one for each entry.
template <typename Keys> void WarnFor(const Keys& keys, bool cannotMake, const wxString& where)
{
    std::set<wxString> said;
    for (const auto& item : keys)
    {
        const SaveMessages messages = MessagesFor(item.first);
        const char* format = cannotMake ? messages.cannotMake : messages.cannotSave;
        if (said.insert(format).second)
            wxLogWarning(format, where);
    }
}

bool IsPageEntry(const wxString& key)
{
    return key.StartsWith("/page/");
}

// Sets (or, with no value, removes) one entry. False when the entry already was so: an entry
// that did not change is never written again.
bool Apply(wxFileConfig& config, const wxString& key, const std::optional<wxString>& value)
{
    if (!value)
        return config.DeleteEntry(key, true);
    wxString old;
    if (config.Read(key, &old) && old == *value)
        return false;
    return config.Write(key, *value);
}

// A file the program would then refuse to read would take the alarms with it; a save that makes
// the file no larger is always let through.
bool TooLarge(const std::optional<std::string>& before, const std::optional<std::string>& after)
{
    return after && after->size() > (before ? before->size() : 0) && after->size() > kMaxPageEntriesSize;
}

// tavrin.ini at path with its values as the page's own text: "$HOME" or "%PATH%" in one must
// come back as saved.
LoadedSettings LoadAsSaved(const wxString& path)
{
    LoadedSettings settings = LoadSettings(path);
    settings.config->SetExpandEnvVars(false);
    return settings;
}

// What a save of the file at path with changes applied would write.
std::optional<std::string> BytesWithChanges(const wxString& path, const Changes& changes)
{
    LoadedSettings settings = LoadAsSaved(path);
    for (const auto& change : changes)
        Apply(*settings.config, change.first, change.second);
    return SavedBytes(*settings.config, settings.text);
}

// Reads the file once, applies every change and writes it once, only when something changed.
void WriteChanges(const Changes& changes)
{
    const wxFileName file(GetSettingsPath());
    const wxString path = file.GetFullPath();
    if (!file.DirExists() && !wxFileName::Mkdir(file.GetPath(wxPATH_GET_VOLUME), 0755, wxPATH_MKDIR_FULL))
    {
        WarnFor(changes, true, file.GetPath(wxPATH_GET_VOLUME));
        return;
    }

    // A file that is there but could not be read would be replaced by one with only these
    // entries: the url, the zone and the alarms in it would be gone. It is left as it is.
    LoadedSettings settings = LoadAsSaved(path);
    if (settings.state == LoadedSettings::State::Unreadable)
    {
        WarnFor(changes, false, path);
        return;
    }
    wxFileConfig& config = *settings.config;
    bool pageChanges = false;
    for (const auto& change : changes)
        pageChanges = pageChanges || IsPageEntry(change.first);
    std::optional<std::string> before;
    if (pageChanges)
        before = SavedBytes(config, settings.text);

    Changes changed;
    for (const auto& change : changes)
    {
        if (Apply(config, change.first, change.second))
            changed.insert(change);
    }
    if (changed.empty())
        return;
    std::optional<std::string> after = SavedBytes(config, settings.text);
    if (pageChanges && TooLarge(before, after))
    {
        // Taken one by one, the page's entries that do not fit are refused and the rest saved.
        wxLogWarning("Cannot save the clock page's settings in %s", path);
        for (const auto& change : changes)
        {
            if (!IsPageEntry(change.first) || !change.second || !changed.count(change.first))
                continue;
            changed.erase(change.first);
            const std::optional<std::string> without = BytesWithChanges(path, changed);
            changed.insert(change);
            if (TooLarge(without, BytesWithChanges(path, changed)))
                changed.erase(change.first);
        }
        if (changed.empty())
            return;
        after = BytesWithChanges(path, changed);
    }
    // In place of the file (see ReplaceFileAtomically): a symbolic link at path keeps pointing where
    // it did; the file keeps its encoding and its untouched lines their bytes (see EncodeSettings).
    if (!after || !ReplaceFileAtomically(RealSettingsPath(path), *after, g_replaceWatcher))
        WarnFor(changed, false, path);
}

PendingSaves* g_pending = nullptr;
std::function<void(int64_t)> g_schedule;

// Writes one entry (removes it, with no value) now, or puts it among the merged saves.
void SaveEntry(const wxString& key, const std::optional<wxString>& value)
{
    if (!g_pending)
    {
        WriteChanges({{key, value}});
        return;
    }
    switch (g_pending->Put(key, value))
    {
    case PendingSaves::Verdict::WriteNow:
        WritePendingSaves();
        break;
    case PendingSaves::Verdict::Later:
        if (g_schedule)
            g_schedule(g_pending->DueIn().value_or(0));
        break;
    case PendingSaves::Verdict::Dropped:
        break;
    }
}

// The library writes each line up to its first NUL character: the rest of the line, its end and
// so the next group header would be lost. Such a value cannot be stored whole.
bool Storable(const wxString& key, const wxString& value)
{
    if (CanStoreText(value))
        return true;
    wxLogWarning(MessagesFor(key).cannotSave, GetSettingsPath());
    return false;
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
    return RealFilePath(path);
}

void SetSettingsReplaceWatcher(FileReplaceWatcher* watcher)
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
    LoadedSettings settings = LoadSettings(path);
    if (settings.state == LoadedSettings::State::Unreadable)
        wxLogWarning("Cannot read the settings in %s; the clock leaves the file as it is", path);
    if (settings.state == LoadedSettings::State::Read)
    {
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
    if (const std::optional<wxString>* waiting = g_pending ? g_pending->Find("/alarms/list") : nullptr)
    {
        if (*waiting)
            return **waiting;
    }
    LoadedSettings settings = LoadAsSaved(GetSettingsPath());
    if (settings.state == LoadedSettings::State::Read && settings.config->HasEntry("/alarms/list"))
        return settings.config->Read("/alarms/list", "[]");
    return "[]";
}

void SaveTimeZone(const wxString& zone)
{
    if (Storable("/clock/timezone", zone))
        SaveEntry("/clock/timezone", zone);
}

void SaveAlarms(const wxString& list)
{
    if (Storable("/alarms/list", list))
        SaveEntry("/alarms/list", list);
}

void MergeSaves(PendingSaves* pending, std::function<void(int64_t)> schedule)
{
    g_pending = pending;
    g_schedule = pending ? std::move(schedule) : nullptr;
}

void WritePendingSaves()
{
    if (!g_pending || g_pending->Empty())
        return;
    const Changes changes = g_pending->Take();
    WriteChanges(changes);
    g_pending->Written();
}

bool ReadStartClockForAlarms()
{
    LoadedSettings settings = LoadSettings(GetSettingsPath());
    if (settings.state != LoadedSettings::State::Read || !settings.config->HasEntry("/alarms/startclock"))
        return true;
    bool on = false;
    settings.config->Read("/alarms/startclock", &on, false);
    return on;
}

void SaveStartClockForAlarms(bool on)
{
    SaveEntry("/alarms/startclock", wxString(on ? "1" : "0"));
}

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
    LoadedSettings settings = LoadAsSaved(GetSettingsPath());
    wxFileConfig& config = *settings.config;
    if (settings.state == LoadedSettings::State::Read && config.HasGroup("/page"))
    {
        config.SetPath("/page");
        wxString name;
        long index = 0;
        for (bool more = config.GetFirstEntry(name, index); more; more = config.GetNextEntry(name, index))
        {
            if (IsValidPageKey(name))
                entries[name] = config.Read(name, wxString());
        }
    }
    // What waits to be written is what the page last said.
    if (g_pending)
    {
        for (const auto& waiting : g_pending->Entries())
        {
            if (!IsPageEntry(waiting.first))
                continue;
            const wxString name = waiting.first.Mid(6);
            if (waiting.second)
                entries[name] = *waiting.second;
            else
                entries.erase(name);
        }
    }
    return entries;
}

void SavePageEntry(const wxString& key, const wxString& value)
{
    if (Storable("/page/" + key, value))
        SaveEntry("/page/" + key, value);
}

void RemovePageEntry(const wxString& key)
{
    SaveEntry("/page/" + key, std::nullopt);
}
