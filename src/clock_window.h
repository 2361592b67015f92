#pragma once

#include "page_bridge.h"

#include <wx/frame.h>
#include <wx/string.h>

class wxActivateEvent;
class wxKeyEvent;
class wxWebView;
class wxWebViewEvent;

class TavrinFrame : public wxFrame, private PageActions
{
public:
    TavrinFrame(const wxString& pageUrl, bool fullScreen);
    ~TavrinFrame() override = default;

private:
    void OnScriptMessage(wxWebViewEvent& event);
    void OnLoadError(wxWebViewEvent& event);
    void OnPageLoaded(wxWebViewEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnCharHook(wxKeyEvent& event);

    void FocusWebView();

    // PageActions
    void ToggleFullScreen() override;
    void ExitFullScreen() override;
    void RunScript(const wxString& script) override;
    void RingAlarm() override;

    wxWebView* m_webView = nullptr;
    wxString m_pageUrl;

    // A failure of the current load of the clock page has been shown.
    bool m_pageErrorReported = false;
    // WebKit is handing back a key press that OnCharHook has seen already.
    bool m_keyHandedBack = false;
};
