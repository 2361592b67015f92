// The program itself, with a recorder in place of schtasks.exe: once its event loop runs, its clock
// page tells of the next instant to ring (the messages reach the window as the engine hands them
// over); each run of schtasks is noted after what caused it, with what its task XML says. Then the
// window is closed, and what was seen is written to comeback_check.txt beside the executable.
#include "comeback.h"
#include "page_address.h"
#include "power.h"
#include "settings.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>
#include <wx/webview.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{

std::string g_record;
std::string g_recordPath;

void Note(const wxString& line)
{
    g_record += line.utf8_string() + "\n";
}

// What lies between <tag> and </tag> in the task XML, or "(none)".
wxString Element(const wxString& xml, const wxString& tag)
{
    const size_t start = xml.find("<" + tag + ">");
    const size_t end = xml.find("</" + tag + ">");
    if (start == wxString::npos || end == wxString::npos)
        return "(none)";
    return xml.substr(start + tag.length() + 2, end - start - tag.length() - 2);
}

int RecordSchtasks(const std::vector<wxString>& argv, const wxString& xml)
{
    const wxString task = ComebackTaskName(RealSettingsPath(GetSettingsPath()));
    const wxString file = wxFileName(wxFileName::GetTempDir(), task + ".xml").GetFullPath();
    wxString line = "  " + wxFileName(argv[0]).GetFullName();
    for (size_t i = 1; i < argv.size(); ++i)
        line += " " + (argv[i] == task ? wxString("<the task>") : argv[i] == file ? wxString("<its file>") : argv[i]);
    Note(line);
    if (!xml.empty())
    {
        const wxString command = Element(xml, "Command");
        Note("  task starts at " + Element(xml, "StartBoundary") + ", wakes the computer " + Element(xml, "WakeToRun") +
             ", runs " + (command == wxStandardPaths::Get().GetExecutablePath() ? wxString("this program") : command));
    }
    return 0;
}

// As the engine hands the window a message the clock page posted.
void FromPage(const wxString& text)
{
    Note("page " + text);
    for (wxWindow* frame : wxTopLevelWindows)
    {
        wxWindow* view = wxWindow::FindWindowByName("wxWebView", frame);
        if (!view)
            continue;
        wxWebViewEvent event(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, view->GetId(), GetDefaultPageUrl(), wxString(),
                             wxWEBVIEW_NAV_ACTION_NONE);
        event.SetEventObject(view);
        event.SetString(text);
        view->HandleWindowEvent(event);
    }
}

void Drive()
{
    // 2030-01-01 00:00:00.123 UTC, then 01:00 UTC that day: a minute before each.
    FromPage("wake:1893456000123");
    FromPage("wake:1893459600000");
    FromPage("wake:1893459600000");
    FromPage("wake:");
    FromPage("wake:1893459600000");
    Note("window closed");
    for (wxWindow* window : wxTopLevelWindows)
        window->Close();
}

unsigned long StartWhenRunning(unsigned long flags)
{
    if (flags != ES_CONTINUOUS)
    {
        // Errors of the page (wine may have no engine to show it) go to stderr, not to boxes.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        g_recordPath = wxFileName(GetExeDir(), "comeback_check.txt").GetFullPath().utf8_string();
        wxTheApp->CallAfter([] { Drive(); });
    }
    return 0;
}

// Written once the program has ended, so that what the window does as it goes is in it.
struct Recorder
{
    Recorder()
    {
        SetSchtasksRunForTesting(RecordSchtasks);
        SetExecutionStateSetterForTesting(StartWhenRunning);
    }
    ~Recorder()
    {
        if (g_recordPath.empty())
            return;
        if (FILE* file = _wfopen(wxString::FromUTF8(g_recordPath).wc_str(), L"wb"))
        {
            std::fwrite(g_record.data(), 1, g_record.size(), file);
            std::fclose(file);
        }
    }
} s_recorder;

} // anonymous namespace
