#include "settings.h"

#include "file_replace.h"
#include "settings_text.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <cwctype>
#include <functional>
#include <memory>
#include <string>

namespace
{

wxString g_exeDirForTesting;
FileReplaceWatcher* g_replaceWatcher = nullptr;

// What the page's entries leave free below kMaxSettingsFileSize: the largest alarms list,
// 32,767 characters each escaped to two, in a file written as UTF-32.
constexpr size_t kAlarmsReserve = 256 * 1024;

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

// Writes the whole configuration to path in place of the file (see ReplaceFileAtomically): a symbolic
// link at path keeps pointing where it did; the file keeps its encoding and its untouched lines
// their bytes (see EncodeSettings).
bool WriteConfigAtomically(wxFileConfig& config, const wxString& path, const SettingsText& original)
{
    const std::optional<std::string> bytes = SavedBytes(config, original);
    return bytes && ReplaceFileAtomically(RealSettingsPath(path), *bytes, g_replaceWatcher);
}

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
    const std::optional<std::string> before = SavedBytes(config, settings.text);
    if (!change(config))
        return;
    const std::optional<std::string> after = SavedBytes(config, settings.text);
    // A file the program would then refuse to read would take the alarms with it; a save that
    // makes the file no larger is always let through.
    if (!after ||
        (after->size() > (before ? before->size() : 0) && after->size() > kMaxSettingsFileSize - kAlarmsReserve) ||
        !WriteConfigAtomically(config, path, settings.text))
        wxLogWarning("Cannot save the clock page's settings in %s", path);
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
    SaveEntry("/alarms/startclock", on ? "1" : "0", "Cannot save the choice for the alarms: cannot make %s",
              "Cannot save the choice for the alarms in %s");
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
