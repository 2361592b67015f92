#include "test_support.h"

#include "settings.h"

#include <wx/dir.h>
#include <wx/filename.h>

#include <fstream>
#include <sstream>

#include <stdlib.h>

TempDir::TempDir()
{
    char pattern[] = "/tmp/tavrin-test-XXXXXX";
    m_path = wxString(mkdtemp(pattern));
    SetExeDirForTesting(m_path);
}

TempDir::~TempDir()
{
    SetExeDirForTesting(wxString());
    wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE);
}

wxString TempDir::File(const wxString& name) const
{
    return m_path + wxFileName::GetPathSeparator() + name;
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
    std::ifstream in(path.fn_str(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const wxString& path, const std::string& bytes)
{
    std::ofstream out(path.fn_str(), std::ios::binary | std::ios::trunc);
    out << bytes;
}
