#include "clock_window.h"

#include "app_icon.h"
#include "autostart.h"
#include "comeback_keeper.h"
#include "notifier.h"
#include "page_address.h"
#include "pending_saves.h"
#include "platform.h"
#include "settings.h"
#include "wake_timer.h"
#include "window_fit.h"
#include "zone_watch.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/webview.h>
#include <wx/wxcrt.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{

// WebKitGTK shows its own text for a local page that is missing and reports no error, so
// the window checks the file itself. Returns the system's description of what is wrong.
bool IsUnreadableLocalPage(const wxString& url, wxString& description)
{
    if (!url.Lower().StartsWith("file:"))
        return false;
    const wxString path = wxFileName::URLToFileName(url.BeforeFirst('?').BeforeFirst('#')).GetFullPath();
    // The library's own fopen takes the path as it is, wide on Windows.
    FILE* file = wxFopen(path, "rb");
    if (file)
    {
        std::fclose(file);
        return false;
    }
    // errno on POSIX; the system's own error code on Windows, which the CRT sets as well.
    description = wxSysErrorMsgStr(wxSysErrorCode());
    return true;
}

const int kReloadTimerId = wxID_HIGHEST + 1;
const int kKeepInputTimerId = wxID_HIGHEST + 2;
const int kSaveTimerId = wxID_HIGHEST + 3;
// How long a reload waits for the page to keep its input: a page that hangs must not keep the
// clock on a zone that is no longer the system's.
const int kKeepInputMs = 1000;
// The result of the script that keeps the page's input is told apart from the results of the
// other scripts the window runs by this address.
char g_keepInputTag;

} // anonymous namespace

TavrinFrame::TavrinFrame(const wxString& pageUrl, bool fullScreen)
    : wxFrame(nullptr, wxID_ANY, "Tavrin", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame"),
      m_pageUrl(pageUrl), m_loadUrl(pageUrl)
{
    SetIcons(GetAppIconBundle());
    SetBackgroundColour(*wxBLACK);

    wxString backend = wxWebViewBackendDefault;
    if (wxWebView::IsBackendAvailable(wxWebViewBackendEdge))
        backend = wxWebViewBackendEdge;

    // The view is made empty and the page loaded only once every handler is bound: a page
    // that fails fast would otherwise report its error to nobody.
    m_webView = wxWebView::New(backend);
    if (!m_webView ||
        !m_webView->Create(this, wxID_ANY, wxWebViewDefaultURLStr, wxDefaultPosition, wxDefaultSize, 0, "wxWebView"))
    {
        wxLogFatalError("Cannot create the web view for the clock page");
        return;
    }

    m_webView->EnableContextMenu(false);
    m_webView->EnableAccessToDevTools(false);
    WebViewPlatform::TuneEngine(m_webView);
    WebViewPlatform::KeepTimersAwake(m_webView);
    WebViewPlatform::AllowSoundOnPage(m_webView, m_pageUrl);
    WebViewPlatform::KeepClockPage(m_webView, m_pageUrl, WebViewPlatform::OpenInUserBrowser);
    WebViewPlatform::WatchEngine(m_webView, [this] { OnEngineEnded(); });
    WebViewPlatform::HookKeys(
        m_webView, [this](wxKeyEvent& event) { OnCharHook(event); },
        [this](long time, int rawCode)
        {
            m_handedBackTime = time;
            m_handedBackKey = rawCode;
        });
    // The watch outlives the window: it must find out when the window is gone.
    WatchSystemTimeZone(
        [self = wxWeakRef<TavrinFrame>(this)]
        {
            if (self)
                self->ReloadKeepingInput();
        });
    // The engines that pass the page's messages also run scripts asynchronously; the old one
    // Windows falls back to does neither, and each asynchronous script there shows an error box.
    m_asyncScripts = m_webView->AddScriptMessageHandler("tavrin");
    if (!m_asyncScripts)
        wxLogDebug("Cannot add the script message handler");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_webView, 1, wxEXPAND, 0);
    SetSizer(sizer);
    // 1100 x 820 where the screen holds it; a small screen gets its whole work area instead.
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxRect placed = FitWindowRect(FromDIP(wxSize(1100, 820)), area);
    SetSize(placed.GetSize());
    if (area.IsEmpty())
        Centre(wxBOTH);
    else
        Move(placed.GetPosition());
    WindowPlatform::PlaceWhenMapped(this, GetPosition());

    m_webView->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &TavrinFrame::OnScriptMessage, this);
    m_webView->Bind(wxEVT_WEBVIEW_ERROR, &TavrinFrame::OnLoadError, this);
    m_webView->Bind(wxEVT_WEBVIEW_LOADED, &TavrinFrame::OnPageLoaded, this);
    Bind(wxEVT_ACTIVATE, &TavrinFrame::OnActivate, this);
    Bind(wxEVT_CHAR_HOOK, &TavrinFrame::OnCharHook, this);
    m_webView->Bind(wxEVT_WEBVIEW_NEWWINDOW, &TavrinFrame::OnNewWindow, this);
    m_webView->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, &TavrinFrame::OnScriptResult, this);
    m_reloadTimer.SetOwner(this, kReloadTimerId);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnEngineEnded(); }, kReloadTimerId);
    m_keepInputTimer.SetOwner(this, kKeepInputTimerId);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&)
        {
            if (!m_keepingInput)
                return;
            m_keepingInput = false;
            LoadClockPage();
        },
        kKeepInputTimerId);
    m_wakeTimer =
        std::make_unique<WakeTimer>([this](bool) { ReportWake(); }, [this] { RunScript(ClockJumpedScript()); });
    m_notifier = std::make_unique<RingNotifier>([this](const wxString& action) { OnNoticeAction(action); });
    m_pendingSaves = std::make_unique<PendingSaves>(
        []
        {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        },
        kMaxPageEntriesSize);
    m_saveTimer.SetOwner(this, kSaveTimerId);
    Bind(
        wxEVT_TIMER, [](wxTimerEvent&) { WritePendingSaves(); }, kSaveTimerId);
    MergeSaves(m_pendingSaves.get(),
               [this](int64_t delay)
               {
                   if (!m_saveTimer.IsRunning())
                       m_saveTimer.StartOnce(static_cast<int>(std::max<int64_t>(1, delay)));
               });
    m_comeback =
        std::make_unique<ComebackKeeper>(RealSettingsPath(GetSettingsPath()), [this] { ReportStartClockForAlarms(); });

    LoadClockPage();

    if (fullScreen)
    {
        WindowPlatform::RestoreAfterFullScreen(this, GetRect());
        ShowFullScreen(true, wxFULLSCREEN_ALL);
    }
}

TavrinFrame::~TavrinFrame()
{
    // The engine's handlers call into this window; its children go while its fields still exist.
    DestroyChildren();
    // What the page changed last goes to the file before the clock ends.
    m_saveTimer.Stop();
    WritePendingSaves();
    MergeSaves(nullptr, nullptr);
    m_notifier.reset();
    m_wakeTimer.reset();
    m_comeback.reset();
}

void TavrinFrame::ComeForward()
{
    if (IsIconized())
        Iconize(false);
    Show(true);
    Raise();
}

void TavrinFrame::LoadClockPage()
{
    m_pageErrorReported = false;
    m_pageDialog = false;
    m_webView->LoadURL(m_loadUrl);
}

void TavrinFrame::ReloadKeepingInput()
{
    if (m_keepingInput)
        return;
    if (!m_asyncScripts)
    {
        LoadClockPage();
        return;
    }
    m_keepingInput = true;
    m_keepInputTimer.StartOnce(kKeepInputMs);
    m_webView->RunScriptAsync(KeepInputScript(), &g_keepInputTag);
}

void TavrinFrame::OnScriptResult(wxWebViewEvent& event)
{
    // The results of every other script are not looked at.
    if (event.GetClientData() != &g_keepInputTag || !m_keepingInput)
        return;
    m_keepingInput = false;
    m_keepInputTimer.Stop();
    LoadClockPage();
}

void TavrinFrame::TimeZoneStored(const wxString& zone)
{
    // The page writes the zone into the address it shows, which F5 reloads; a reload of the
    // program's own (the engine ended, the system's zone changed) loads the same.
    if (IsDefaultPageUrl(m_pageUrl))
        m_loadUrl = WithTimeZone(m_loadUrl, zone);
}

void TavrinFrame::OnEngineEnded()
{
    if (m_reloadTimer.IsRunning())
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const int64_t wait = m_reloadBudget.Ask(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    if (wait > 0)
    {
        m_reloadTimer.StartOnce(static_cast<int>(wait));
        return;
    }
    // The clock page, with the zone picked last, whatever the view showed when its engine ended.
    LoadClockPage();
}

void TavrinFrame::OnNewWindow(wxWebViewEvent& event)
{
    // A link meant for a new window: never in the clock window, and in the browser only when
    // the user followed it.
    if (event.GetNavigationAction() == wxWEBVIEW_NAV_ACTION_USER &&
        JudgeNavigation(event.GetURL(), m_pageUrl, true) == NavigationVerdict::OpenInBrowser)
        WebViewPlatform::OpenInUserBrowser(event.GetURL());
}

void TavrinFrame::FocusWebView()
{
    if (!m_webView)
        return;
    // On GTK, SetFocus presents a window that is not active: after the user has switched to
    // another window, or while a reload finishes in the background, that would steal it back.
    if (IsActive())
        m_webView->SetFocus();
    WebViewPlatform::FocusEngine(m_webView);
}

void TavrinFrame::OnScriptMessage(wxWebViewEvent& event)
{
    // Only the clock page itself may store settings or pull the window forward, not a
    // document it linked to or was redirected to.
    if (!IsClockPageAddress(event.GetURL(), m_pageUrl))
        return;
    DispatchPageMessage(event.GetString(), *this);
    // A failed save logs from the engine's callback; show it now, not at the next mouse move.
    wxWakeUpIdle();
}

void TavrinFrame::OnLoadError(wxWebViewEvent& event)
{
    if (event.GetURL() != m_loadUrl && event.GetURL() != m_pageUrl)
        return;
    m_pageErrorReported = true;
    wxLogError("Cannot load the clock page %s\n\n%s", event.GetURL(), event.GetString());
    // Logged from an engine callback, the message box would wait for the next idle time,
    // which may not come until the mouse moves.
    wxWakeUpIdle();
}

void TavrinFrame::OnPageLoaded(wxWebViewEvent& event)
{
    FocusWebView();
    event.Skip();

    // Once per load of the page, and not when the engine reported the failure itself.
    wxString description;
    const wxString url = event.GetURL();
    if (!m_pageErrorReported && (url == m_loadUrl || url == m_pageUrl) && IsUnreadableLocalPage(url, description))
    {
        wxWebViewEvent error(wxEVT_WEBVIEW_ERROR, m_webView->GetId(), url, wxString(), wxWEBVIEW_NAV_ACTION_NONE);
        error.SetEventObject(m_webView);
        error.SetString(description);
        error.SetInt(wxWEBVIEW_NAV_ERR_NOT_FOUND);
        m_webView->HandleWindowEvent(error);
    }
}

void TavrinFrame::OnActivate(wxActivateEvent& event)
{
    if (event.GetActive())
        CallAfter([this] { FocusWebView(); });
    event.Skip();
}

void TavrinFrame::OnCharHook(wxKeyEvent& event)
{
    // WebKit handed back a press the page left alone; it went through here before WebKit saw it.
    if (event.GetTimestamp() == m_handedBackTime && static_cast<int>(event.GetRawKeyCode()) == m_handedBackKey)
    {
        m_handedBackTime = -1;
        event.Skip();
        return;
    }

    const int code = event.GetKeyCode();
    const bool onlyCtrl = event.GetModifiers() == wxMOD_CONTROL;
    if (code == WXK_ESCAPE && IsFullScreen() && !m_pageDialog)
    {
        ShowFullScreen(false, wxFULLSCREEN_ALL);
    }
    else if (code == WXK_F5)
    {
        m_pageErrorReported = false;
        m_pageDialog = false;
        m_webView->Reload(wxWEBVIEW_RELOAD_DEFAULT);
    }
    else if (code == WXK_F11)
    {
        ShowFullScreen(!IsFullScreen(), wxFULLSCREEN_ALL);
    }
    else if (code == 'A' && onlyCtrl)
    {
        RunScript(PageKeyScript("alarms"));
        event.Skip();
    }
    else if (code == 'T' && onlyCtrl)
    {
        RunScript(PageKeyScript("timezone"));
        event.Skip();
    }
    else
    {
        event.Skip();
    }
}

void TavrinFrame::PageDialogShown(bool open)
{
    m_pageDialog = open;
}

void TavrinFrame::ToggleFullScreen()
{
    ShowFullScreen(!IsFullScreen(), wxFULLSCREEN_ALL);
}

void TavrinFrame::ExitFullScreen()
{
    if (IsFullScreen())
        ShowFullScreen(false, wxFULLSCREEN_ALL);
}

void TavrinFrame::RunScript(const wxString& script)
{
    if (m_asyncScripts)
        m_webView->RunScriptAsync(script, nullptr);
    else
    {
        // That engine cannot run the clock page (the page says so itself); a box for each
        // script that finds nothing to call would only repeat it.
        wxLogNull quiet;
        m_webView->RunScript(script);
    }
}

void TavrinFrame::RingAlarm()
{
    const bool wasActive = IsActive();
    wxBell();
    if (IsIconized())
        Iconize(false);
    Raise();
    RequestUserAttention(wxUSER_ATTENTION_ERROR);
    WindowPlatform::MarkForAttention(this, wasActive);
}

void TavrinFrame::WakeAt(std::optional<int64_t> instant)
{
    m_wakeTimer->Arm(instant);
    m_comeback->WakeAt(instant);
    ReportWake();
}

void TavrinFrame::ReportWake()
{
    RunScript(WakeStateScript(m_wakeTimer->CanWake()));
}

void TavrinFrame::NoticeRing(const RingNotice& notice)
{
    if (notice.title.empty())
    {
        if (m_noticeShown)
            m_notifier->Withdraw();
        m_noticeShown = false;
        return;
    }
    // The page tells of a ring before it asks for the window: a window that was in front when the
    // ring began needs no notice; one that was not keeps its notice up to date until the ring ends.
    if (m_noticeShown || !IsActive())
    {
        m_notifier->Show(notice);
        m_noticeShown = true;
    }
}

void TavrinFrame::OnNoticeAction(const wxString& action)
{
    if (action == "stop" || action == "snooze")
        RunScript(NoticeAnswerScript(action));
    else
        ComeForward();
}

void TavrinFrame::SetStartWithComputer(bool on)
{
    SetStartingWithComputer(on);
    ReportStartWithComputer();
}

void TavrinFrame::ReportStartWithComputer()
{
    RunScript(StartWithComputerScript(IsStartingWithComputer()));
}

void TavrinFrame::SetStartClockForAlarms(bool on)
{
    SaveStartClockForAlarms(on);
    m_comeback->SetOn(on);
    ReportStartClockForAlarms();
}

void TavrinFrame::ReportStartClockForAlarms()
{
    RunScript(StartClockScript(m_comeback->On(), m_comeback->Available()));
}
