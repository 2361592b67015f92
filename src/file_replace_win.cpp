#include "file_replace.h"

#include <wx/file.h>
#include <wx/filename.h>

#include <windows.h>

#include <chrono>
#include <thread>

namespace
{

// Another program reading tavrin.ini (a sync tool, a virus scanner, an editor) keeps it open for
// a moment, and Windows refuses to replace an open file: try again for a short while before the
// save fails and warns.
const auto kReplaceRetryTime = std::chrono::milliseconds(1500);
const auto kReplaceRetryPause = std::chrono::milliseconds(10);

bool MoveIntoPlace(const wxString& from, const wxString& to)
{
    const auto deadline = std::chrono::steady_clock::now() + kReplaceRetryTime;
    while (true)
    {
        if (MoveFileExW(from.wc_str(), to.wc_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) ||
            std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kReplaceRetryPause);
    }
}

} // anonymous namespace

wxString RealFilePath(const wxString& path)
{
    return path;
}

FileBytes ReadFileBytes(const wxString& path, size_t maxSize)
{
    FileBytes result;
    if (!wxFileName::Exists(path))
        return result;
    // Something exists at the path from here on, so each early return reports Unreadable instead
    // of Missing.
    result.state = FileBytes::State::Unreadable;
    wxFile file;
    if (!wxFileName::FileExists(path) || wxFileName(path).GetSize() > maxSize || !file.Open(path))
        return result;
    std::string bytes(static_cast<size_t>(file.Length()), '\0');
    if (file.Read(&bytes[0], bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return result;
    result.state = FileBytes::State::Read;
    result.bytes = std::move(bytes);
    return result;
}

bool ReplaceFileAtomically(const wxString& target, const std::string& content, FileReplaceWatcher* watcher)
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
        ok = MoveIntoPlace(tempPath, target);
    if (!ok)
        DeleteFileW(tempPath.wc_str());
    if (watcher)
        watcher->AfterReplace(ok);
    return ok;
}
