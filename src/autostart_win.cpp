#include "autostart.h"

#include <wx/log.h>
#include <wx/msw/registry.h>
#include <wx/stdpaths.h>

// The user's Run key: no administrator rights needed. The program finds its page and settings
// beside itself, so the folder it starts in does not matter.
namespace
{

const wxString kRunKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wxString kValueName = "Tavrin";

wxString ExePath()
{
    return wxStandardPaths::Get().GetExecutablePath();
}

} // anonymous namespace

bool IsStartingWithComputer()
{
    wxLogNull quiet;
    wxRegKey key(kRunKey);
    wxString value;
    return key.Exists() && key.HasValue(kValueName) && key.QueryValue(kValueName, value) &&
           RunValueStarts(value, ExePath());
}

bool SetStartingWithComputer(bool on)
{
    wxLogNull quiet;
    wxRegKey key(kRunKey);
    if (!on)
        return !IsStartingWithComputer() || key.DeleteValue(kValueName);
    return key.Create(false) && key.SetValue(kValueName, MakeRunValue(ExePath()));
}
