#include "platform.h"

#include "app.h"
#include "engine_arguments.h"
#include "page_address.h"
#include "settings.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/string.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include <windows.h>

#include <WebView2.h>
#include <shellapi.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(TavrinApp);

namespace
{

const wchar_t kBrowserArgumentsVariable[] = L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";

// What the user had set, to give back to the programs the clock starts.
std::optional<std::wstring> g_userBrowserArguments;
bool g_browserArgumentsSet = false;

std::optional<std::wstring> ReadVariable(const wchar_t* name)
{
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, &value[0], size);
    value.resize(length);
    return value;
}

// The engine reads its arguments from the environment when the view is made (the library
// passes it no options of its own): set them before the toolkit starts, for the clock page only.
void PrepareEngineArguments(bool ownPage)
{
    if (!ownPage)
        return;
    g_userBrowserArguments = ReadVariable(kBrowserArgumentsVariable);
    const wxString merged = MergeBrowserArguments(g_userBrowserArguments ? wxString(*g_userBrowserArguments) : "");
    g_browserArgumentsSet = SetEnvironmentVariableW(kBrowserArgumentsVariable, merged.wc_str()) != 0;
}

// Receives the engine's ProcessFailed: the page's renderer ended (a crash, the system out of
// memory) or stopped answering.
class ProcessFailedHandler final : public ICoreWebView2ProcessFailedEventHandler
{
public:
    explicit ProcessFailedHandler(std::function<void(COREWEBVIEW2_PROCESS_FAILED_KIND)> onFailed)
        : m_onFailed(std::move(onFailed))
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICoreWebView2ProcessFailedEventHandler))
        {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) override
    {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind;
        if (args && SUCCEEDED(args->get_ProcessFailedKind(&kind)))
            m_onFailed(kind);
        return S_OK;
    }

private:
    std::atomic<ULONG> m_references{1};
    std::function<void(COREWEBVIEW2_PROCESS_FAILED_KIND)> m_onFailed;
};

bool IsEdge(wxWebView* view)
{
    return view && wxString(view->GetClassInfo()->GetClassName()) == "wxWebViewEdge";
}

// The Edge engine's own view once the library has made it; null before, and for the older
// engine Windows falls back to (whose native view is another interface altogether).
ICoreWebView2* EngineOf(wxWebView* view)
{
    return IsEdge(view) ? static_cast<ICoreWebView2*>(view->GetNativeBackend()) : nullptr;
}

} // anonymous namespace

// The engine's arguments go into the environment here, before the toolkit and the engine start.
extern "C" int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int show)
{
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<wxString> args;
    for (int i = 1; argv && i < count; ++i)
        args.push_back(wxString(argv[i]));
    if (argv)
        LocalFree(argv);
    StartupSettings file;
    {
        // The file is read again, and any trouble reported, once the toolkit runs.
        wxLogNull quiet;
        MergeSettingsFile(GetSettingsPath(), file);
    }
    PrepareEngineArguments(ShowsDefaultPage(args, file.url));
    return wxEntry(instance, previous, nullptr, show);
}

namespace WebViewPlatform
{

// The engine's own settings come from its arguments (WinMain); the view needs nothing more.
void TuneEngine(wxWebView*) {}
void KeepTimersAwake(wxWebView*) {}
void AllowSoundOnPage(wxWebView*, const wxString&) {}

void KeepClockPage(wxWebView* view, const wxString& pageUrl, std::function<void(const wxString&)> openInBrowser)
{
    // The older engine cannot run the clock page anyway: it shows the page's own message.
    if (!IsEdge(view))
        return;
    view->Bind(wxEVT_WEBVIEW_NAVIGATING,
               [pageUrl, openInBrowser](wxWebViewEvent& event)
               {
                   event.Skip();
                   const wxString target = event.GetURL();
                   // A document other than the page and not on the web (a dropped picture, a
                   // local file) never replaces the clock, whoever started it: the engine does not
                   // always say that a drop came from the user.
                   const NavigationVerdict verdict = JudgeNavigation(target, pageUrl, true);
                   if (verdict == NavigationVerdict::Load)
                       return;
                   const bool byUser = event.GetNavigationAction() == wxWEBVIEW_NAV_ACTION_USER;
                   // What the page's own scripts load on the web is the page's business.
                   if (verdict == NavigationVerdict::OpenInBrowser && !byUser)
                       return;
                   event.Veto();
                   if (verdict == NavigationVerdict::OpenInBrowser)
                       wxTheApp->CallAfter([openInBrowser, target] { openInBrowser(target); });
               });
}

void WatchEngine(wxWebView* view, std::function<void()> onEnded)
{
    if (!IsEdge(view))
        return;
    // The engine's view exists only once the library has made it, asynchronously; its first
    // navigation (the page's) comes after that.
    auto watched = std::make_shared<bool>(false);
    view->Bind(wxEVT_WEBVIEW_NAVIGATING,
               [view, watched, onEnded](wxWebViewEvent& event)
               {
                   event.Skip();
                   ICoreWebView2* engine = EngineOf(view);
                   if (*watched || !engine)
                       return;
                   *watched = true;
                   wxWeakRef<wxWebView> weak(view);
                   auto* handler = new ProcessFailedHandler(
                       [weak, onEnded](COREWEBVIEW2_PROCESS_FAILED_KIND kind)
                       {
                           if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                               kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)
                           {
                               // Loaded again once the engine's callback has returned.
                               wxTheApp->CallAfter(
                                   [weak, onEnded]
                                   {
                                       if (weak)
                                           onEnded();
                                   });
                           }
                           else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
                           {
                               wxLogError("The web engine of the clock ended. Start Tavrin again; if this happens "
                                          "again, repair the Microsoft Edge WebView2 Runtime.");
                               wxWakeUpIdle();
                           }
                       });
                   EventRegistrationToken token;
                   engine->add_ProcessFailed(handler, &token);
                   handler->Release();
               });
}

void FocusEngine(wxWebView*) {}

// The patched Edge back-end hands the engine's accelerator keys to the window's char hook.
void HookKeys(wxWebView*, std::function<void(wxKeyEvent&)>, std::function<void(long, int)>) {}

void OpenInUserBrowser(const wxString& url)
{
    // The browser starts with the user's environment, not with what was set for this engine.
    if (g_browserArgumentsSet)
        SetEnvironmentVariableW(kBrowserArgumentsVariable,
                                g_userBrowserArguments ? g_userBrowserArguments->c_str() : nullptr);
    wxLaunchDefaultBrowser(url, wxBROWSER_NOBUSYCURSOR);
    if (g_browserArgumentsSet)
    {
        const wxString merged = MergeBrowserArguments(g_userBrowserArguments ? wxString(*g_userBrowserArguments) : "");
        SetEnvironmentVariableW(kBrowserArgumentsVariable, merged.wc_str());
    }
}

} // namespace WebViewPlatform

namespace WindowPlatform
{

void PlaceWhenMapped(wxTopLevelWindow*, const wxPoint&) {}
void RestoreAfterFullScreen(wxTopLevelWindow*, const wxRect&) {}
void MarkForAttention(wxTopLevelWindow*, bool) {}

} // namespace WindowPlatform

namespace AppPlatform
{

void WatchReadable(int, std::function<void()>) {}

} // namespace AppPlatform
