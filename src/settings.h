#pragma once

#include <wx/string.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

class wxFileConfig;

// The executable's directory, without a trailing separator.
wxString GetExeDir();
// Full path of tavrin.ini beside the executable.
wxString GetSettingsPath();

// The file that path names, as the kernel finds it: every link and ".." resolved on the disk. A
// link whose target does not exist yet leads to where opening it to create the file would make
// it. Reads, saves and the one-clock claim all go through this, so they meet the same file.
// On Windows, the path as given.
wxString RealSettingsPath(const wxString& path);

// Told about each save that puts a new file in the place of tavrin.ini, so that what holds on to
// the file (the one-clock claim) can follow it. BeforeReplace gets the new file, written and open
// for writing, before it takes the old one's place; AfterReplace says whether it did.
class SettingsReplaceWatcher
{
public:
    virtual ~SettingsReplaceWatcher() = default;
    virtual void BeforeReplace(const wxString& realPath, int fd) = 0;
    virtual void AfterReplace(bool replaced) = 0;
};
// One watcher for the process; nullptr for none.
void SetSettingsReplaceWatcher(SettingsReplaceWatcher* watcher);

// Tests point the program's directory at a temporary folder; empty restores the real one.
void SetExeDirForTesting(const wxString& dir);

// At most 64 characters, each a letter or digit (iswalnum) or one of "+-/_"; empty passes.
bool IsValidTimeZone(const wxString& zone);

// The stored alarms list exactly as saved, "[]" when none is stored.
wxString ReadAlarms();

void SaveTimeZone(const wxString& zone);
void SaveAlarms(const wxString& list);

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

// tavrin.ini as decoded, with what it takes to write it back in its own form.
struct SettingsText
{
    enum class Encoding
    {
        Utf8,
        Utf8Bom,
        Utf16LE,
        Utf16BE,
        Utf32LE,
        Utf32BE
    };
    Encoding encoding = Encoding::Utf8;
    // The text, its line ends as in the file.
    wxString text;
    // Lines that are not UTF-8 and were read as Latin-1, by their position in the file, with
    // their bytes: written back as they were, so a save never re-encodes a line it did not
    // change. By position, not by text: a UTF-8 line elsewhere may read as the same text.
    std::map<size_t, std::string> rawLines;
    // The file's line end, and whether its last line had one.
    std::string eol = "\n";
    bool finalEol = true;
    // The configuration drops blank lines of a text it reads from memory: they reach it as
    // this comment line, found nowhere in the text, and turn back into blank lines on saving.
    wxString blankLine = "#";
};

// False for text the file cannot hold whole: a NUL character (the library ends a line there), or
// half of a surrogate pair (a 16-bit wxString can carry one; no UTF-8 or UTF-16 writes it).
bool CanStoreText(const wxString& text);

// Decodes the bytes of tavrin.ini: UTF-8, or the encoding its byte-order mark names; in a file
// without one, each line that is not UTF-8 is read as Latin-1. Nothing when the bytes are not
// text in that encoding (a byte-order mark followed by bytes that do not fit it, a NUL byte).
std::optional<SettingsText> DecodeSettings(const std::string& bytes);

// The bytes to write for the configuration's saved text (UTF-8, one "\n" after each line), in
// the encoding and with the line ends of the file it was read from; a line it did not change
// keeps its bytes. A save changes one entry, so the saved lines before and after the change
// line up with the file's own by position.
std::string EncodeSettings(const std::string& savedUtf8, const SettingsText& original);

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

LoadedSettings LoadSettings(const wxString& path);

// Writes the whole configuration to path so that a crash or a failure at any moment leaves
// either the old file or the new one: temporary file, sync, atomic rename, sync the folder.
// A symbolic link at path keeps pointing where it did; the file keeps its encoding and its
// untouched lines their bytes (see EncodeSettings). A file that the user may not write (no
// write permission for its owner, or the system refuses), that belongs to another user or that
// has other names (hard links) is not replaced: the save fails. Returns false on any failure,
// with the old file untouched and no temporary file left behind.
bool WriteConfigAtomically(wxFileConfig& config, const wxString& path, const SettingsText& original);
