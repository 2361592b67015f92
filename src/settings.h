#pragma once

#include <wx/string.h>

#include <optional>

class wxFileConfig;

// The executable's directory, without a trailing separator.
wxString GetExeDir();
// Full path of tavrin.ini beside the executable.
wxString GetSettingsPath();

// Tests point the program's directory at a temporary folder; empty restores the real one.
void SetExeDirForTesting(const wxString& dir);

// At most 64 characters, each a letter or digit (iswalnum) or one of "+-/_"; empty passes.
bool IsValidTimeZone(const wxString& zone);

// The stored alarms list exactly as saved, "[]" when none is stored.
wxString ReadAlarms();

void SaveTimeZone(const wxString& zone);
void SaveAlarms(const wxString& list);

// What the command line and tavrin.ini decide at start-up. A set Given flag means the
// setting is decided and the file is not read for it.
struct StartupSettings
{
    wxString url;
    bool fullScreen = false;
    bool fullScreenGiven = false;
    wxString timeZone;
    bool timeZoneGiven = false;
    bool alarmButton = false;
    bool alarmButtonGiven = false;
};

// Fills what is still undecided from the settings file at path, then empties a zone that
// fails IsValidTimeZone and returns it, so that the caller can warn.
std::optional<wxString> MergeSettingsFile(const wxString& path, StartupSettings& settings);

// Writes the whole configuration to path so that a crash or a failure at any moment leaves
// either the old file or the new one: temporary file, sync, atomic rename, sync the folder.
// A symbolic link at path keeps pointing where it did. Returns false on any failure, with
// the old file untouched and no temporary file left behind.
bool WriteConfigAtomically(wxFileConfig& config, const wxString& path);
