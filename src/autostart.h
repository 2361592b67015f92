#pragma once

#include <wx/string.h>

// Starting the program with the user's session: an entry in the user's autostart folder on Linux,
// a value under the user's Run key on Windows, that starts this executable.

// The whole .desktop entry that starts exePath in its own folder.
wxString MakeAutostartEntry(const wxString& exePath);
// Whether the entry's text starts exePath and is not switched off.
bool AutostartEntryStarts(const wxString& entry, const wxString& exePath);

// The Run value that starts exePath: the path in double quotes.
wxString MakeRunValue(const wxString& exePath);
// Whether a Run value starts exePath (letter case aside: Windows paths ignore it).
bool RunValueStarts(const wxString& value, const wxString& exePath);

// The user's own entry, for this executable (platform code).
bool IsStartingWithComputer();
// Writes or removes the entry; an entry that starts another copy of the program is left alone
// when switching off. False when the change could not be made.
bool SetStartingWithComputer(bool on);
