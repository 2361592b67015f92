#pragma once

#include <wx/log.h>
#include <wx/string.h>

#include <string>
#include <vector>

// A temporary folder that stands in for the executable's directory.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const wxString& Path() const { return m_path; }
    wxString File(const wxString& name) const;

private:
    wxString m_path;
};

// Collects what the code under test logs instead of showing it.
class LogCapture : public wxLog
{
public:
    LogCapture();
    ~LogCapture() override;
    std::vector<std::pair<wxLogLevel, wxString>> messages;
    bool Has(wxLogLevel level, const wxString& text) const;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxLog* m_previous;
};

std::string ReadBytes(const wxString& path);
void WriteBytes(const wxString& path, const std::string& bytes);
