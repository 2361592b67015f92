#pragma once

#include <wx/string.h>

#include <cstddef>
#include <string>

// Reading a file whole and putting a new one in its place, as each system allows: the saves of
// tavrin.ini go through here (file_replace_posix.cpp, file_replace_win.cpp).

// The file that path names, as the kernel finds it: every link and ".." resolved on the disk. A
// link whose target does not exist yet leads to where opening it to create the file would make
// it. On Windows, the path as given.
wxString RealFilePath(const wxString& path);

struct FileBytes
{
    enum class State
    {
        Missing,   // nothing there
        Read,      // bytes holds the whole file
        Unreadable // something is there, but not a regular file of at most the size asked for that could be read
    };
    State state = State::Missing;
    std::string bytes;
};

// The whole of the regular file at path, if it holds at most maxSize bytes. Never waits on a
// FIFO or a device put in the file's place.
FileBytes ReadFileBytes(const wxString& path, size_t maxSize);

// Told about each replace that puts a new file in the place of another, so that what holds on to
// the file (the one-clock claim) can follow it. BeforeReplace gets the new file, written and open
// for writing, before it takes the old one's place, only where the new file has a descriptor (not
// on Windows); AfterReplace says whether it did, everywhere.
class FileReplaceWatcher
{
public:
    virtual ~FileReplaceWatcher() = default;
    virtual void BeforeReplace(const wxString& realPath, int fd) = 0;
    virtual void AfterReplace(bool replaced) = 0;
};

// Writes content to a temporary file beside target and puts it in target's place, so that a
// crash or a failure at any moment leaves either the old file or the new one (temporary file,
// sync, atomic rename, sync the folder); target is a real path (RealFilePath). A file that the
// user may not write (no write permission for its owner, or the system refuses), that belongs to
// another user or that has other names (hard links) is not replaced. Returns false on any
// failure, with the old file untouched and no temporary file left behind. Temporary files that
// earlier saves cut short by a kill left there are cleared on the way. watcher may be null.
bool ReplaceFileAtomically(const wxString& target, const std::string& content, FileReplaceWatcher* watcher);

// Removes the temporary files that saves cut short by a kill left beside target, whatever their
// age: only for a caller that holds the file, so that no save of another clock is under way.
void RemoveSaveLeftovers(const wxString& target);
