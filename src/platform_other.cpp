#include "platform.h"

#include "app.h"

#include <wx/app.h>
#include <wx/string.h>
#include <wx/utils.h>

// The library's own entry: nothing has to happen before it starts.
wxIMPLEMENT_APP(TavrinApp);

namespace WebViewPlatform
{

// Where the engine is not WebKitGTK the view is used as the library makes it.
void TuneEngine(wxWebView*) {}
void KeepTimersAwake(wxWebView*) {}
void AllowSoundOnPage(wxWebView*, const wxString&) {}
void KeepClockPage(wxWebView*, const wxString&, std::function<void(const wxString&)>) {}
void WatchEngine(wxWebView*, std::function<void()>) {}
void FocusEngine(wxWebView*) {}
void HookKeys(wxWebView*, std::function<void(wxKeyEvent&)>, std::function<void(long, int)>) {}

void OpenInUserBrowser(const wxString& url)
{
    wxLaunchDefaultBrowser(url, wxBROWSER_NOBUSYCURSOR);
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
