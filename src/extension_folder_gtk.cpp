#include "extension_folder.h"

#include <wx/dir.h>
#include <wx/dynlib.h>
#include <wx/filename.h>
#include <wx/gtk/webview_webkit.h>
#include <wx/log.h>
#include <wx/module.h>
#include <wx/stdpaths.h>
#include <wx/webview.h>

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace
{

// Beside the program, in a folder of its own: that folder alone can be the engine's when the
// toolkit has no extension to load.
const char kOwnFolder[] = "web-extension";
const char kOwnFile[] = "tavrin-web-extension.so";

std::string FileName(const wxString& path)
{
    return std::string(path.fn_str());
}

// The toolkit's web view takes a folder holding a webkit2_ext* module that exports its
// initialiser, and loads it to see.
bool HoldsToolkitExtension(const wxString& folder)
{
    wxDir dir;
    if (folder.empty() || !wxDir::Exists(folder) || !dir.Open(folder))
        return false;
    wxLogNull quiet;
    wxString file;
    for (bool more = dir.GetFirst(&file, "webkit2_ext*" + wxDynamicLibrary::GetDllExt(wxDL_MODULE), wxDIR_FILES); more;
         more = dir.GetNext(&file))
    {
        wxDynamicLibrary module;
        if (module.Load(wxFileName(folder, file).GetFullPath(), wxDL_VERBATIM | wxDL_LAZY) &&
            module.HasSymbol("webkit_web_extension_initialize_with_user_data"))
            return true;
    }
    return false;
}

// The folder the toolkit's own handler gave the engine, found as the toolkit finds it: its plug-in
// folder (which $WXPREFIX moves), else, for a toolkit run from its build tree, the folders above
// the program's, each taken only while the one before it also held an extension. Empty when it
// found none and so set nothing.
wxString ToolkitFolder(const wxString& programFolder)
{
    const wxString plugins = wxDynamicLibrary::GetPluginsDirectory();
    if (!plugins.empty() && HoldsToolkitExtension(plugins + "/web-extensions"))
        return plugins + "/web-extensions";
    wxString chosen;
    for (const wxString& folder : {programFolder + "/..", programFolder + "/../..", programFolder + "/lib"})
    {
        if (!HoldsToolkitExtension(folder))
            break;
        chosen = folder;
    }
    return chosen;
}

// What the engine loads from a folder: every file whose name ends in .so.
std::vector<std::string> ModulesIn(const wxString& folder)
{
    std::vector<std::string> found;
    wxDir dir;
    if (folder.empty() || !dir.Open(folder))
        return found;
    wxString file;
    for (bool more = dir.GetFirst(&file, "*.so", wxDIR_FILES); more; more = dir.GetNext(&file))
    {
        wxFileName path(folder, file);
        path.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        found.push_back(FileName(path.GetFullPath()));
    }
    return found;
}

// Runs after the toolkit's handler, once for every web process the engine starts. Only the
// folder changes: the data the toolkit gave its extension (its D-Bus server's address) stays, and
// the program's extension needs none.
void OnInitializeWebExtensions(WebKitWebContext* context, gpointer)
{
    const wxString programFolder = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    const wxString ownFolder = programFolder + "/" + kOwnFolder;
    const wxString own = ownFolder + "/" + kOwnFile;
    // A program copied without its extension leaves the toolkit's choice alone.
    if (!wxFileName::FileExists(own))
        return;
    std::vector<std::string> modules = ModulesIn(ToolkitFolder(programFolder));
    if (modules.empty())
    {
        webkit_web_context_set_web_extensions_directory(context, FileName(ownFolder).c_str());
        return;
    }
    modules.push_back(FileName(own));
    // Without a folder for both, the toolkit's extension keeps its folder and the program's stays
    // out.
    const std::string shared = SharedExtensionFolder(PrivateRuntimeFolder(), modules);
    if (!shared.empty())
        webkit_web_context_set_web_extensions_directory(context, shared.c_str());
}

void ConnectOnce()
{
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    // Connected to run after the handlers, it runs after the toolkit's whenever that was connected.
    g_signal_connect_after(webkit_web_context_get_default(), "initialize-web-extensions",
                           G_CALLBACK(OnInitializeWebExtensions), nullptr);
}

// The toolkit's own web views, with the program's handler connected before the first is made:
// the engine starts its first web process inside wxWebView::Create, where the toolkit connects
// its handler. Connecting any earlier would make the engine's context (45 ms and 30 threads) in a
// start that only hands its request to the running clock.
class OwnExtensionFactory : public wxWebViewFactoryWebKit
{
public:
    wxWebView* Create() override
    {
        ConnectOnce();
        return wxWebViewFactoryWebKit::Create();
    }
    wxWebView* Create(wxWindow* parent, wxWindowID id, const wxString& url, const wxPoint& pos, const wxSize& size,
                      long style, const wxString& name) override
    {
        ConnectOnce();
        return wxWebViewFactoryWebKit::Create(parent, id, url, pos, size, style, name);
    }
};

// The library registers its factory when it is first asked for one, unless one is there already.
class OwnExtensionModule : public wxModule
{
public:
    bool OnInit() override
    {
        wxWebView::RegisterFactory(wxWebViewBackendWebKit, wxSharedPtr<wxWebViewFactory>(new OwnExtensionFactory));
        return true;
    }
    void OnExit() override {}

private:
    wxDECLARE_DYNAMIC_CLASS(OwnExtensionModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(OwnExtensionModule, wxModule);

} // anonymous namespace
