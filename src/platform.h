#pragma once

#include <functional>

class wxKeyEvent;
class wxPoint;
class wxRect;
class wxTopLevelWindow;
class wxWebView;
class wxString;

// What the toolkit and the web engine of one platform need beyond what the library does for
// them: WebKitGTK and wxGTK mended (webview_gtk.cpp, platform_gtk.cpp); elsewhere the library's
// own behaviour (platform_other.cpp).

namespace WebViewPlatform
{

// Engine settings that keep a once-a-second clock cheap; applied before the page loads.
void TuneEngine(wxWebView* view);

// Keeps the page's timers on time while the window is minimised or hidden.
void KeepTimersAwake(wxWebView* view);

// Lets the clock page itself start sound without a click first, so an alarm that rings
// before anyone touched the window is heard; other pages keep the engine's default.
void AllowSoundOnPage(wxWebView* view, const wxString& pageUrl);

// Keeps the clock page in the view: nothing dropped on the view loads, and a document the user
// asks for that is not the page's own (see JudgeNavigation) goes to openInBrowser or nowhere.
void KeepClockPage(wxWebView* view, const wxString& pageUrl, std::function<void(const wxString&)> openInBrowser);

// Runs onEnded when the engine's web process ends by itself (a crash, the out-of-memory
// killer), not when the program ends it on purpose.
void WatchEngine(wxWebView* view, std::function<void()> onEnded);

// Gives the keyboard focus to the engine's own widget, not the wrapper around it.
void FocusEngine(wxWebView* view);

// WebKit sees keys before the toolkit does. This hands every key press to hook first, as a
// char-hook event; a key that hook does not skip never reaches the page. When WebKit hands
// a press the page left alone back to the toolkit, handedBack runs with that press's time and
// raw key code, just before the toolkit's own char-hook event for it (which may never come).
void HookKeys(wxWebView* view, std::function<void(wxKeyEvent&)> hook,
              std::function<void(long time, int rawCode)> handedBack);

// Opens url in the user's browser, which starts without what this program set for its engine,
// whichever way it is started.
void OpenInUserBrowser(const wxString& url);

} // namespace WebViewPlatform

namespace WindowPlatform
{

// wxGTK maps a new window at the top-left corner whatever place was set before Show: the
// window is moved to position when it maps.
void PlaceWhenMapped(wxTopLevelWindow* window, const wxPoint& position);

// A window that starts in full screen was never given its windowed size by wxGTK and comes
// back from full screen a few pixels wide: give it outer (frame borders included) then.
void RestoreAfterFullScreen(wxTopLevelWindow* window, const wxRect& outer);

// After RequestUserAttention for a ringing alarm: marks a window that was not active when the
// alarm began as wanting attention, even if raising it has made it active since.
void MarkForAttention(wxTopLevelWindow* window, bool wasActive);

} // namespace WindowPlatform

namespace AppPlatform
{

// Runs onReadable on the GUI thread each time fd has something to read, as long as the
// program runs. Nothing where requests do not come through a descriptor.
void WatchReadable(int fd, std::function<void()> onReadable);

} // namespace AppPlatform
