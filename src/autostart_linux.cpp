/*
 * Turns starting at log-in on or off by writing or removing one desktop entry in the user's
 * configuration folder. The file is the only state kept: each query reads it again and compares
 * the program it starts with the running executable's path.
 */
#include "autostart.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/textfile.h>

#include <glib.h>

// ~/.config/autostart/tavrin.desktop (or under $XDG_CONFIG_HOME), which every desktop that
// follows the autostart convention starts at log-in.
namespace
{

wxFileName EntryFile()
{
    wxFileName file(wxString::FromUTF8(g_get_user_config_dir()), "tavrin.desktop");
    file.AppendDir("autostart");
    return file;
}

wxString ExePath()
{
    return wxStandardPaths::Get().GetExecutablePath();
}

bool ReadEntry(wxString& text)
{
    const wxFileName file = EntryFile();
    if (!file.FileExists())
        return false;
    wxFFile in(file.GetFullPath(), "rb");
    return in.IsOpened() && in.ReadAll(&text, wxConvUTF8);
}

} // anonymous namespace

bool IsStartingWithComputer()
{
    wxString text;
    return ReadEntry(text) && AutostartEntryStarts(text, ExePath());
}

bool SetStartingWithComputer(bool on)
{
    wxLogNull quiet;
    const wxFileName file = EntryFile();
    if (!on)
    {
        // Another copy of the program's entry is that copy's business.
        if (!IsStartingWithComputer())
            return true;
        return wxRemoveFile(file.GetFullPath());
    }
    if (!file.DirExists() && !wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return false;
    // The entry is written beside its target and then renamed over it, so a failed write leaves
    // the previous entry whole.
    const wxString temp = file.GetFullPath() + ".new";
    {
        wxFFile out(temp, "wb");
        // Close() is checked too, because buffered text may fail to reach the disk only then.
        if (!out.IsOpened() || !out.Write(MakeAutostartEntry(ExePath()), wxConvUTF8) || !out.Close())
        {
            wxRemoveFile(temp);
            return false;
        }
    }
    return wxRenameFile(temp, file.GetFullPath(), true);
}
