#pragma once

#include "page_bridge.h"
#include "reload_budget.h"

#include <wx/frame.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <memory>

class PendingSaves;
class ComebackKeeper;
class RingNotifier;
class WakeTimer;
class wxActivateEvent;
class wxKeyEvent;
class wxWebView;
class wxWebViewEvent;

class TavrinFrame : public wxFrame, private PageActions
{
public:
    TavrinFrame(const wxString& pageUrl, bool fullScreen);
    ~TavrinFrame() override;

    // Another start of the program asked for the clock: restore and raise the window.
    void ComeForward();

private:
    void OnScriptMessage(wxWebViewEvent& event);
    void OnLoadError(wxWebViewEvent& event);
    void OnPageLoaded(wxWebViewEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnCharHook(wxKeyEvent& event);

    void OnNewWindow(wxWebViewEvent& event);

    void FocusWebView();
    // The engine's web process ended by itself: the page, and every alarm in it, is gone.
    void OnEngineEnded();
    void LoadClockPage();
    // A reload the program starts while the page runs (the system's zone changed): the page is
    // first asked to keep its unsaved input, and loads once it answered or after kKeepInputMs.
    void ReloadKeepingInput();
    void OnScriptResult(wxWebViewEvent& event);

    // PageActions
    void ToggleFullScreen() override;
    void ExitFullScreen() override;
    void RunScript(const wxString& script) override;
    void RingAlarm() override;
    void TimeZoneStored(const wxString& zone) override;
    void WakeAt(std::optional<int64_t> instant) override;
    void NoticeRing(const RingNotice& notice) override;
    void SetStartWithComputer(bool on) override;
    void ReportStartWithComputer() override;
    void PageDialogShown(bool open) override;
    void SetStartClockForAlarms(bool on) override;
    void ReportStartClockForAlarms() override;

    // Tells the page whether the computer can be woken for its alarms.
    void ReportWake();
    void OnNoticeAction(const wxString& action);

    wxWebView* m_webView = nullptr;
    // Whether the engine runs scripts asynchronously (and passes the page's messages).
    bool m_asyncScripts = true;
    wxString m_pageUrl;
    // What a reload of the program's own loads: the page address with the zone the page picked
    // last, not the one of the start.
    wxString m_loadUrl;

    // A failure of the current load of the clock page has been shown.
    bool m_pageErrorReported = false;
    // The page said it holds a dialog open: Esc closes that before it leaves full screen.
    bool m_pageDialog = false;
    // The key press WebKit is handing back, which OnCharHook has seen already: its time and raw
    // code. A press is matched, not just flagged: the toolkit does not pass every handed-back
    // press on, and a bare flag left set would eat the next shortcut.
    long m_handedBackTime = -1;
    int m_handedBackKey = 0;
    ReloadBudget m_reloadBudget;
    // Loads the page again once the budget allows, after the engine ended too often.
    wxTimer m_reloadTimer;
    // Waits for the page's answer before a reload of the program's own.
    wxTimer m_keepInputTimer;
    bool m_keepingInput = false;
    std::unique_ptr<WakeTimer> m_wakeTimer;
    std::unique_ptr<RingNotifier> m_notifier;
    // The page's changes to tavrin.ini, merged and written a few times a second at most.
    std::unique_ptr<PendingSaves> m_pendingSaves;
    wxTimer m_saveTimer;
    // The system's start of the clock for its next alarm, after it ended.
    std::unique_ptr<ComebackKeeper> m_comeback;
    bool m_noticeShown = false;
};
