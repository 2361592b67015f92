// The program itself, with a recorder in place of SetThreadExecutionState: it notes each
// request and whether the clock window existed at that moment, closes the window as soon as
// the event loop runs, and writes what it saw to power_check.txt beside the executable.
#include "power.h"
#include "settings.h"

#include <wx/app.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/toplevel.h>

namespace
{

wxString g_record;

wxString Windows()
{
    for (const wxWindow* window : wxTopLevelWindows)
    {
        if (window->IsShown())
            return "window shown";
    }
    return wxTopLevelWindows.empty() ? "no window" : "window hidden";
}

unsigned long Record(unsigned long flags)
{
    g_record += wxString::Format("%#lx %s\n", flags, Windows());
    if (flags != 0x80000000)
    {
        // Errors of the page (wine may have no engine to show it) go to stderr, not to boxes.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxTheApp->CallAfter(
            []
            {
                g_record += "running " + Windows() + "\n";
                for (wxWindow* window : wxTopLevelWindows)
                    window->Close();
            });
    }
    else
    {
        wxFile(wxFileName(GetExeDir(), "power_check.txt").GetFullPath(), wxFile::write).Write(g_record);
    }
    return 0;
}

struct InstallRecorder
{
    InstallRecorder() { SetExecutionStateSetterForTesting(Record); }
} s_installRecorder;

} // anonymous namespace
