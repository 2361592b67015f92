// The program itself, with recorders in place of SetWaitableTimer and CancelWaitableTimer: once
// its event loop runs, its clock page asks for wake-ups (the messages reach the window as the
// engine hands them over) and the system tells of resumes and a change of the clock, as it
// tells every top-level window. Each call is noted after what caused it; then the window is
// closed, and what was seen is written to wake_check.txt beside the executable.
#include "page_address.h"
#include "power.h"
#include "settings.h"
#include "wake_timer.h"

#include <wx/app.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/webview.h>

#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <string>

namespace
{

std::string g_record;
std::string g_recordPath;

void Note(const std::string& line)
{
    g_record += line + "\n";
}

bool RecordSet(void*, int64_t due, bool resume)
{
    char line[64];
    std::snprintf(line, sizeof line, "  set %" PRId64 " resume %s", due, resume ? "TRUE" : "FALSE");
    Note(line);
    return true;
}

bool RecordCancel(void*)
{
    Note("  cancel");
    return true;
}

// As the engine hands the window a message the clock page posted.
void FromPage(const wxString& text)
{
    Note("page " + text.ToStdString());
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

struct SystemMessage
{
    UINT message;
    WPARAM wParam;
};

BOOL CALLBACK SendTo(HWND window, LPARAM data)
{
    const auto* sent = reinterpret_cast<const SystemMessage*>(data);
    SendMessageW(window, sent->message, sent->wParam, 0);
    return TRUE;
}

// As the system tells this program's top-level windows, hidden ones included.
void FromSystem(const char* what, UINT message, WPARAM wParam)
{
    Note(std::string("system ") + what);
    const SystemMessage sent{message, wParam};
    EnumThreadWindows(GetCurrentThreadId(), SendTo, reinterpret_cast<LPARAM>(&sent));
}

void Drive()
{
    FromPage("wake:1893456000123");
    FromSystem("resumed by itself", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
    FromSystem("resumed by the user", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);
    FromSystem("clock set", WM_TIMECHANGE, 0);
    FromPage("wake:1893459600000");
    FromPage("wake:1893459600000");
    FromPage("wake:soon");
    FromPage("wake:");
    FromSystem("resumed by itself", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
    FromSystem("clock set", WM_TIMECHANGE, 0);
    FromPage("wake:253402300799999");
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
        g_recordPath = wxFileName(GetExeDir(), "wake_check.txt").GetFullPath().utf8_string();
        wxTheApp->CallAfter([] { Drive(); });
    }
    return 0;
}

// Written once the program has ended, so that the calls made as the window goes are in it.
struct Recorder
{
    Recorder()
    {
        SetWaitableTimerCallsForTesting({RecordSet, RecordCancel});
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
