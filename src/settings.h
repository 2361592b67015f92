#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class FileReplaceWatcher;
class PendingSaves;

// The executable's directory, without a trailing separator.
wxString GetExeDir();
// Full path of tavrin.ini beside the executable.
wxString GetSettingsPath();

// The file that path names, as the kernel finds it: every link and ".." resolved on the disk. A
// link whose target does not exist yet leads to where opening it to create the file would make
// it. Reads, saves and the one-clock claim all go through this, so they meet the same file.
// On Windows, the path as given.
wxString RealSettingsPath(const wxString& path);

// Told about each save that puts a new file in the place of tavrin.ini (see FileReplaceWatcher),
// so that what holds on to the file (the one-clock claim) can follow it. One watcher for the
// process; nullptr for none.
void SetSettingsReplaceWatcher(FileReplaceWatcher* watcher);

// Tests point the program's directory at a temporary folder; empty restores the real one.
void SetExeDirForTesting(const wxString& dir);

// At most 64 characters, each a letter or digit (iswalnum) or one of "+-/_"; empty passes.
bool IsValidTimeZone(const wxString& zone);

// The stored alarms list exactly as saved, "[]" when none is stored.
wxString ReadAlarms();

void SaveTimeZone(const wxString& zone);
void SaveAlarms(const wxString& list);

// Whether the system starts the clock again for its next alarm after it ended ("/alarms/startclock",
// a boolean; on when absent).
bool ReadStartClockForAlarms();
void SaveStartClockForAlarms(bool on);

// The clock page's own settings (its preferences, timers, stopwatch, world clocks), kept as
// entries of the [page] group so that they belong to this folder's clock. A name is 1 to 64
// characters, each a letter, a digit or one of ".", "_", "-".
bool IsValidPageKey(const wxString& key);
// Every stored entry with a valid name, exactly as saved; empty when none is stored.
std::map<wxString, wxString> ReadPageEntries();
// Stores or removes one entry. A save that would leave tavrin.ini too large to read back, with
// room to spare for the largest alarms list, is refused with a warning.
void SavePageEntry(const wxString& key, const wxString& value);
void RemovePageEntry(const wxString& key);

// From now on the four saves above wait in pending (see PendingSaves) and are written together,
// and the reads above return what waits; schedule(ms) asks for WritePendingSaves to be called
// that many milliseconds from now. nullptr: each save is written at once, as it comes.
void MergeSaves(PendingSaves* pending, std::function<void(int64_t delayMs)> schedule);
// Writes what waits, now; nothing when nothing does.
void WritePendingSaves();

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

// The largest tavrin.ini that is read. What the program writes stays far below (the alarms
// list is at most 32,767 characters); a larger file is not the program's and is left alone.
constexpr size_t kMaxSettingsFileSize = 1024 * 1024;
// What the page's entries leave free below kMaxSettingsFileSize: the largest alarms list,
// 32,767 characters each escaped to two, in a file written as UTF-32.
constexpr size_t kAlarmsReserve = 256 * 1024;
// The most the page's own entries may take in the file.
constexpr size_t kMaxPageEntriesSize = kMaxSettingsFileSize - kAlarmsReserve;
