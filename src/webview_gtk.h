#pragma once

#include <functional>

class wxKeyEvent;
class wxWebView;

// What WebKitGTK does differently from other engines, mended where the view is made.
namespace WebViewPlatform
{

// Keeps the page's timers on time while the window is minimised or hidden.
void KeepTimersAwake(wxWebView* view);

// Gives the keyboard focus to the engine's own widget, not the wrapper around it.
void FocusEngine(wxWebView* view);

// WebKit sees keys before the toolkit does. This hands every key press to hook first, as a
// char-hook event; a key that hook does not skip never reaches the page.
void HookKeys(wxWebView* view, std::function<void(wxKeyEvent&)> hook);

} // namespace WebViewPlatform
