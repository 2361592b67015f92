#include "test_support.h"

#include "settings.h"

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <random>

TempDir::TempDir()
{
    // Making the folder is the atomic test that the name is free; only a clash is retried.
    const wxString base = wxFileName::GetTempDir();
    std::random_device seed;
    std::mt19937 random(seed() ^ static_cast<unsigned>(wxGetProcessId()));
    wxString name, reason = "no temporary folder";
    for (int attempt = 0; attempt < 100 && !base.empty(); ++attempt)
    {
        name = wxFileName(base, wxString::Format("tavrin-test-%08x", unsigned(random()))).GetFullPath();
        wxLogNull quiet;
        if (wxFileName::Mkdir(name, 0700))
        {
            m_path = name;
            break;
        }
        reason = wxSysErrorMsgStr(wxSysErrorCode());
        if (!wxFileName::Exists(name))
            break;
    }
    if (m_path.empty())
    {
        // Going on would point the settings at the current folder, and the destructor would
        // remove whatever a path built from nothing names.
        std::fprintf(stderr, "Cannot make a temporary folder \"%s\": %s\n", static_cast<const char*>(name.utf8_str()),
                     static_cast<const char*>(reason.utf8_str()));
        std::abort();
    }
    SetExeDirForTesting(m_path);
}

TempDir::~TempDir()
{
    SetExeDirForTesting(wxString());
    wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE);
}

wxString TempDir::File(const wxString& name) const
{
    // In the native form, as the program builds its own paths: "a/b" becomes "a\b" on Windows.
    return wxFileName(m_path + wxFileName::GetPathSeparator() + name).GetFullPath();
}

LogCapture::LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}

LogCapture::~LogCapture()
{
    wxLog::SetActiveTarget(m_previous);
}

bool LogCapture::Has(wxLogLevel level, const wxString& text) const
{
    for (const auto& [l, m] : messages)
    {
        if (l == level && m == text)
            return true;
    }
    return false;
}

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&)
{
    messages.emplace_back(level, msg);
}

std::string ReadBytes(const wxString& path)
{
    wxFile in;
    std::string bytes;
    if (wxFileName::FileExists(path) && in.Open(path))
    {
        bytes.resize(static_cast<size_t>(in.Length()));
        if (in.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            bytes.clear();
    }
    return bytes;
}

void WriteBytes(const wxString& path, const std::string& bytes)
{
    wxFile out(path, wxFile::write);
    out.Write(bytes.data(), bytes.size());
}
