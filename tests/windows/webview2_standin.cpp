// A recording stand-in for WebView2Loader.dll, for the Windows tests under wine (which has no
// WebView2 Runtime). Put beside the real tavrin.exe, it reports a runtime, hands the toolkit's
// Edge back-end fake environment, controller and web view objects, writes each call made on
// them to a log in order, and plays a case: messages the page posts, navigations, keys,
// a renderer crash, a minimise. It shows how the program drives WebView2, not how WebView2
// behaves: nothing is drawn, no script runs, every event comes from the case file.
//
// TAVRIN_STANDIN_LOG    the log, one line per call or event (appended)
// TAVRIN_STANDIN_CASE   the case: one step a line, run one after another once the clock page
//                       has loaded (lines starting with "expect", "absent" or "#" are skipped):
//   post TEXT                    the page posts TEXT (\uXXXX and \\ stand for themselves)
//   key NAME [ctrl] [shift] [alt]  AcceleratorKeyPressed (F5, F11, Escape, A, T, or one letter)
//   navigate URL [user]          the page starts a navigation (a link, a drop when "user")
//   crash                        ProcessFailed: the renderer ended
//   minimise | restore           the clock window
//   wait MS                      a pause before the next step
//   close                        the clock window is asked to close (WM_CLOSE)
// TAVRIN_STANDIN_FAIL   environment:HRESULT or controller:HRESULT: that step completes failed;
//                       the clock window is closed once the program has shown its message.
// Each message box the program shows is logged with its text, then closed.
#define CINTERFACE
#define COBJMACROS
#include <windows.h>

#include <WebView2.h>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Every fake object: its table of methods first, as COM lays objects out.
struct Object
{
    // As casts an Object straight to an interface pointer, so this member must stay at offset
    // zero. A caller reads the table pointer from there before it can call anything.
    void** lpVtbl;
    // Prefixes the log lines of Unnamed and QueryInterfaceOf. Only the pointer is kept, so it has
    // to be a literal or other text that outlives the object.
    const char* name;
    // The interfaces QueryInterfaceOf grants besides IUnknown. Each one listed must be served
    // correctly by the single table in lpVtbl.
    std::vector<const IID*> iids;
};

// Null until the first call of Log, which opens it and keeps it open for the rest of the process.
FILE* g_log = nullptr;
DWORD g_started = GetTickCount();

// Opens its target on first use, so no caller has to set anything up. With no path in the
// environment, or a path that cannot be opened, lines go to stderr instead of being lost. A format
// and its arguments must match as for printf.
void Log(const char* format, ...)
{
    if (!g_log)
    {
        const char* path = getenv("TAVRIN_STANDIN_LOG");
        // Append mode lets several runs share one log, and binary mode keeps each line end a
        // single LF.
        g_log = path ? fopen(path, "ab") : stderr;
        if (!g_log)
            g_log = stderr;
    }
    va_list args;
    va_start(args, format);
    vfprintf(g_log, format, args);
    va_end(args);
    fputc('\n', g_log);
    // Flushed after every line, so what was logged is already handed over if the program ends
    // abruptly.
    fflush(g_log);
}

// Null becomes the visible text "(null)", so optional strings such as browserFolder can be logged
// without a check at the call.
std::string Utf8(const wchar_t* text)
{
    if (!text)
        return "(null)";
    // With a length of -1 the returned size includes the terminating zero, hence the "size - 1". A
    // single U+00E9 gives size 3 and a string of 2 bytes; the second call's zero then falls on the
    // string's own terminator. Size 0 means failure and yields an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text)
{
    // The same two passes as Utf8, in the other direction: measure with the terminator, allocate
    // one less, convert. Text after an embedded zero is not converted, because the input is passed
    // as a C string.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(size > 0 ? size - 1 : 0, L'\0');
    if (size > 1)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], size);
    return out;
}

// One line of the log: control characters shown, long scripts cut.
std::string Shown(const std::string& text, size_t limit = 400)
{
    // Works on bytes, so UTF-8 sequences, whose bytes are all 0x80 or above, pass through
    // unchanged. The loop variable is unsigned because a signed char would make those bytes
    // negative and turn them into "?".
    std::string out;
    for (unsigned char c : text)
    {
        if (c == '\n')
            out += "\\n";
        else if (c < 0x20)
            out += "?";
        else
            out += static_cast<char>(c);
    }
    // The limit counts output bytes, after a line feed has become two characters. With a limit of
    // 400, 401 bytes come out as the first 400 followed by three dots.
    if (out.size() > limit)
        out = out.substr(0, limit) + "...";
    return out;
}

// COM strings returned through an out parameter belong to the caller, who frees them with
// CoTaskMemFree. They must therefore come from CoTaskMemAlloc, with a fresh copy for each call.
// The extra element is the terminator: "abc" takes (3 + 1) * 2 = 8 bytes.
LPWSTR TaskString(const std::wstring& text)
{
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return out;
}

// Work for later, on the GUI thread, as the engine's completions and events come.
std::map<UINT_PTR, std::function<void()>> g_later;

// Turns a repeating Windows timer into a single run: the timer is stopped first, then its work is
// looked up by id, taken out of the map and called.
void CALLBACK RunLater(HWND, UINT, UINT_PTR id, DWORD)
{
    // Must come before the work. If the work opens a modal message loop, a timer still alive would
    // keep firing inside it.
    KillTimer(nullptr, id);
    auto it = g_later.find(id);
    if (it == g_later.end())
        return;
    // The function is moved out and its entry erased before the call, because the work often calls
    // Later, which changes g_later and may be given the same id again.
    auto work = std::move(it->second);
    g_later.erase(it);
    work();
}

// Returns at once; the work runs when this thread next dispatches the timer message, so it needs a
// thread that pumps messages. Delays are lower bounds: Windows raises very short ones to its own
// minimum.
void Later(UINT ms, std::function<void()> work)
{
    // With a null window SetTimer ignores the id passed in and returns a new one. Storing the work
    // under it afterwards is in time, since the callback cannot run before this thread dispatches
    // messages again.
    const UINT_PTR id = SetTimer(nullptr, 0, ms ? ms : 1, RunLater);
    g_later[id] = std::move(work);
}

// Methods the stand-in has no named version of: logged by their place in the table.
template <int Slot> HRESULT STDMETHODCALLTYPE Unnamed(Object* self)
{
    // Slot counts from 0 at QueryInterface, so the number can be matched against the order of
    // methods in the interface's table in WebView2.h.
    Log("%s method %d (not modelled)", self->name, Slot);
    return E_NOTIMPL;
}

template <int... Slots> void FillUnnamed(void** table, size_t count, std::integer_sequence<int, Slots...>)
{
    ((Slots < static_cast<int>(count) ? (table[Slots] = reinterpret_cast<void*>(&Unnamed<Slots>)) : nullptr), ...);
}

// Every granted interface gets the same pointer, as an object has just one table. A refusal is
// logged with the id asked for, which shows what the toolkit tried to use, and the out pointer is
// cleared as COM requires.
HRESULT STDMETHODCALLTYPE QueryInterfaceOf(Object* self, REFIID riid, void** out)
{
    if (IsEqualIID(riid, IID_IUnknown))
    {
        *out = self;
        return S_OK;
    }
    for (const IID* iid : self->iids)
    {
        if (IsEqualIID(riid, *iid))
        {
            *out = self;
            return S_OK;
        }
    }
    // A GUID in text form is 38 characters plus the terminator, so 64 is ample.
    wchar_t text[64];
    StringFromGUID2(riid, text, 64);
    Log("%s QueryInterface %s refused", self->name, Utf8(text).c_str());
    *out = nullptr;
    return E_NOINTERFACE;
}

// The objects live as long as the process: counting references would only add noise.
ULONG STDMETHODCALLTYPE AddRefOf(Object*)
{
    return 1;
}

ULONG STDMETHODCALLTYPE ReleaseOf(Object*)
{
    // A constant above zero never tells a caller that the last reference has gone, which matches
    // objects that are not deleted.
    return 1;
}

// Builds a table in which every entry can be called: first each slot gets its Unnamed version,
// then the three IUnknown methods replace slots 0 to 2. Callers afterwards assign the methods they
// model. The fill has to come first, or it would overwrite the real ones.
template <typename Table> Table* MakeTable()
{
    const size_t count = sizeof(Table) / sizeof(void*);
    void** table = new void*[count];
    // The index sequence makes 160 separate Unnamed functions, each knowing its own place at
    // compile time. For a table of 20 entries, slots 0 to 19 are written and the other 140 are
    // skipped by the comparison with count.
    FillUnnamed(table, count, std::make_integer_sequence<int, 160>());
    // An interface with more methods than this would keep uninitialised pointers at its end. If
    // the check fails, raise both this number and the one in the sequence above.
    static_assert(sizeof(Table) / sizeof(void*) <= 160, "more methods than the stand-in fills");
    auto* typed = reinterpret_cast<Table*>(table);
    // Every COM interface starts with these three in this order, so they can be set by index
    // without knowing Table.
    table[0] = reinterpret_cast<void*>(&QueryInterfaceOf);
    table[1] = reinterpret_cast<void*>(&AddRefOf);
    table[2] = reinterpret_cast<void*>(&ReleaseOf);
    return typed;
}

// The table is not copied: methods assigned to it later still take effect, and it must live as
// long as the object.
template <typename Table> Object* MakeObject(const char* name, Table* table, std::vector<const IID*> iids)
{
    return new Object{reinterpret_cast<void**>(table), name, std::move(iids)};
}

template <typename T> T* As(Object* object)
{
    // An unchecked cast, valid only where the object's table was made for T or for an interface
    // that extends T. The web view uses the second case.
    return reinterpret_cast<T*>(object);
}

// What the fake engine holds.
struct Engine
{
    // Also serves as the "already set up" mark: CreateCoreWebView2EnvironmentWithOptions builds
    // everything only while this is null.
    Object* environment = nullptr;
    Object* controller = nullptr;
    Object* webView = nullptr;
    Object* settings = nullptr;
    // The window given to CreateCoreWebView2Controller; null before that, when ClockWindow has to
    // search instead.
    HWND parent = nullptr;
    // Changes only in RunNavigation, after the program has had its chance to cancel. It is what
    // get_Source, the sender of a message and Reload all use.
    std::wstring source = L"about:blank";
    bool pageLoaded = false;
    // Set by the "crash" step and cleared by the next navigation that is not cancelled, which logs
    // the time since crashedAt.
    bool crashed = false;
    DWORD crashedAt = 0;
    // Keeps a reload of the clock page from starting a second chain of steps beside the first.
    bool casePlayed = false;
    INT64 nextToken = 1;
    // Keyed by the event name as text, so the name used to subscribe must be spelled exactly like
    // the one passed to Fire.
    std::map<std::string, std::vector<IUnknown*>> handlers;
    // Filled once by ReadCase and taken from the front by PlayNextStep.
    std::deque<std::string> steps;
} g_engine;

// Shared by all add_ methods. The handler is kept after the call returns, so it needs a reference
// of its own, or it could be destroyed before the first Fire. A null handler adds nothing and a
// null token is allowed; the call still succeeds.
HRESULT Subscribe(const char* event, IUnknown* handler, EventRegistrationToken* token)
{
    Log("add_%s", event);
    if (handler)
    {
        handler->lpVtbl->AddRef(handler);
        g_engine.handlers[event].push_back(handler);
    }
    if (token)
        token->value = g_engine.nextToken++;
    return S_OK;
}

// Works on the whole event, as the name is all it receives: the complete handler list goes.
HRESULT Unsubscribe(const char* event)
{
    Log("remove_%s", event);
    g_engine.handlers.erase(event);
    return S_OK;
}

// Calls each handler of event with sender and args (Invoke is the fourth method of every handler).
template <typename Sender, typename Args> void Fire(const char* event, Sender* sender, Args* args)
{
    // Looked up with find, so firing an event that nobody asked for leaves no empty entry behind.
    auto it = g_engine.handlers.find(event);
    if (it == g_engine.handlers.end())
        return;
    // A copy, because a handler may add or remove subscriptions while it runs, which would change
    // the vector under the loop.
    const std::vector<IUnknown*> handlers = it->second;
    for (IUnknown* handler : handlers)
    {
        using Invoke = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, Sender*, Args*);
        // Handler types differ only in the arguments of Invoke, so one template can call them all
        // through index 3, after QueryInterface, AddRef and Release. Sender and Args must be the
        // types that the event's handler declares, as nothing checks them here.
        reinterpret_cast<Invoke>(reinterpret_cast<void**>(handler->lpVtbl)[3])(handler, sender, args);
    }
}

size_t HandlerCount(const char* event)
{
    auto it = g_engine.handlers.find(event);
    return it == g_engine.handlers.end() ? 0 : it->second.size();
}

// ---- event arguments: one event at a time, so one state each ----

struct Navigation
{
    // RunNavigation fills this struct before NavigationStarting, the Nav methods read and write it
    // during the event, and RunNavigation looks at cancel afterwards. The arguments object itself
    // holds no data.
    std::wstring uri;
    BOOL user = FALSE;
    BOOL cancel = FALSE;
} g_navigation;

HRESULT STDMETHODCALLTYPE NavGetUri(ICoreWebView2NavigationStartingEventArgs*, LPWSTR* uri)
{
    *uri = TaskString(g_navigation.uri);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE NavGetIsUserInitiated(ICoreWebView2NavigationStartingEventArgs*, BOOL* value)
{
    *value = g_navigation.user;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE NavGetIsRedirected(ICoreWebView2NavigationStartingEventArgs*, BOOL* value)
{
    *value = FALSE;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE NavGetCancel(ICoreWebView2NavigationStartingEventArgs*, BOOL* value)
{
    *value = g_navigation.cancel;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE NavPutCancel(ICoreWebView2NavigationStartingEventArgs*, BOOL value)
{
    // Logged for FALSE as well as TRUE, so the log shows each decision the program makes, while
    // the last value written is the one that counts.
    Log("NavigationStarting put_Cancel %d", value ? 1 : 0);
    g_navigation.cancel = value;
    return S_OK;
}
// The untyped first parameter lets three argument types share this method, through casts in
// MakeArgs. The constant gives the events of one navigation the same id, as a program that pairs
// them expects.
HRESULT STDMETHODCALLTYPE NavGetId(void*, UINT64* id)
{
    *id = 1;
    return S_OK;
}
// Answers both IsNewDocument and IsSuccess, so a navigation that was not cancelled is always
// reported as a success with a new document.
HRESULT STDMETHODCALLTYPE TrueValue(void*, BOOL* value)
{
    *value = TRUE;
    return S_OK;
}

// The text as the page would pass it, with no quoting. The "post" step sets it before firing, and
// the two getters below return it in their own forms.
std::wstring g_message;

// The message as the engine writes it in JSON: "<", ">", "&", U+2028 and U+2029 as \u escapes.
std::wstring MessageJson()
{
    std::wstring out = L"\"";
    for (wchar_t c : g_message)
    {
        if (c == L'"' || c == L'\\')
            out += L'\\', out += c;
        else if (c < 0x20 || c == L'<' || c == L'>' || c == L'&' || c == 0x2028 || c == 0x2029)
        {
            // Six characters and the terminator make 7. A Windows wchar_t is 16 bits wide, so the
            // value never needs more than four hex digits.
            wchar_t escape[8];
            swprintf(escape, 8, L"\\u%04X", static_cast<unsigned>(c));
            out += escape;
        }
        else
            out += c;
    }
    return out + L"\"";
}

HRESULT STDMETHODCALLTYPE MsgGetSource(ICoreWebView2WebMessageReceivedEventArgs*, LPWSTR* source)
{
    *source = TaskString(g_engine.source);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE MsgGetJson(ICoreWebView2WebMessageReceivedEventArgs*, LPWSTR* json)
{
    // This getter and the string one below are both logged, so the log tells which form of the
    // message the program reads.
    Log("WebMessageReceived get_WebMessageAsJson");
    *json = TaskString(MessageJson());
    return S_OK;
}
HRESULT STDMETHODCALLTYPE MsgTryGetString(ICoreWebView2WebMessageReceivedEventArgs*, LPWSTR* text)
{
    Log("WebMessageReceived TryGetWebMessageAsString");
    *text = TaskString(g_message);
    return S_OK;
}

struct Key
{
    // PressKey resets the whole struct for each key, then the program's handler reads it and may
    // set handled, which PressKey checks once the event has returned.
    COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    UINT vk = 0;
    INT lParam = 0;
    BOOL handled = FALSE;
} g_key;

HRESULT STDMETHODCALLTYPE KeyGetKind(ICoreWebView2AcceleratorKeyPressedEventArgs*, COREWEBVIEW2_KEY_EVENT_KIND* kind)
{
    *kind = g_key.kind;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE KeyGetVirtualKey(ICoreWebView2AcceleratorKeyPressedEventArgs*, UINT* vk)
{
    *vk = g_key.vk;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE KeyGetLParam(ICoreWebView2AcceleratorKeyPressedEventArgs*, INT* lParam)
{
    *lParam = g_key.lParam;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE KeyGetHandled(ICoreWebView2AcceleratorKeyPressedEventArgs*, BOOL* handled)
{
    *handled = g_key.handled;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE KeyPutHandled(ICoreWebView2AcceleratorKeyPressedEventArgs*, BOOL handled)
{
    // Not logged here, because PressKey writes the outcome when all handlers have run.
    g_key.handled = handled;
    return S_OK;
}

// A fixed answer: the "crash" step models the loss of the renderer and no other kind of process
// failure.
HRESULT STDMETHODCALLTYPE FailedGetKind(ICoreWebView2ProcessFailedEventArgs*, COREWEBVIEW2_PROCESS_FAILED_KIND* kind)
{
    *kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
    return S_OK;
}

// One arguments object per event type, made once and reused each time the event fires. This works
// because their state lives in globals that are set just before Fire. All are null until MakeArgs
// has run.
Object* g_navigationStarting;
Object* g_sourceChanged;
Object* g_navigationCompleted;
Object* g_domContentLoaded;
Object* g_messageArgs;
Object* g_keyArgs;
Object* g_failedArgs;

// Each block follows the same order: a filled table, then the modelled getters, then the object. A
// getter left out here still exists, but logs itself and returns E_NOTIMPL.
void MakeArgs()
{
    auto* nav = MakeTable<ICoreWebView2NavigationStartingEventArgsVtbl>();
    nav->get_Uri = NavGetUri;
    nav->get_IsUserInitiated = NavGetIsUserInitiated;
    nav->get_IsRedirected = NavGetIsRedirected;
    nav->get_Cancel = NavGetCancel;
    nav->put_Cancel = NavPutCancel;
    // The cast is needed because NavGetId takes void* where the table expects the interface type.
    // The parameters agree in size and number, which a change to either signature must preserve.
    nav->get_NavigationId = reinterpret_cast<decltype(nav->get_NavigationId)>(&NavGetId);
    g_navigationStarting =
        MakeObject("NavigationStartingEventArgs", nav, {&IID_ICoreWebView2NavigationStartingEventArgs});

    auto* source = MakeTable<ICoreWebView2SourceChangedEventArgsVtbl>();
    source->get_IsNewDocument = reinterpret_cast<decltype(source->get_IsNewDocument)>(&TrueValue);
    g_sourceChanged = MakeObject("SourceChangedEventArgs", source, {&IID_ICoreWebView2SourceChangedEventArgs});

    auto* done = MakeTable<ICoreWebView2NavigationCompletedEventArgsVtbl>();
    done->get_IsSuccess = reinterpret_cast<decltype(done->get_IsSuccess)>(&TrueValue);
    done->get_NavigationId = reinterpret_cast<decltype(done->get_NavigationId)>(&NavGetId);
    g_navigationCompleted =
        MakeObject("NavigationCompletedEventArgs", done, {&IID_ICoreWebView2NavigationCompletedEventArgs});

    auto* dom = MakeTable<ICoreWebView2DOMContentLoadedEventArgsVtbl>();
    dom->get_NavigationId = reinterpret_cast<decltype(dom->get_NavigationId)>(&NavGetId);
    g_domContentLoaded = MakeObject("DOMContentLoadedEventArgs", dom, {&IID_ICoreWebView2DOMContentLoadedEventArgs});

    auto* message = MakeTable<ICoreWebView2WebMessageReceivedEventArgsVtbl>();
    message->get_Source = MsgGetSource;
    message->get_WebMessageAsJson = MsgGetJson;
    message->TryGetWebMessageAsString = MsgTryGetString;
    g_messageArgs = MakeObject("WebMessageReceivedEventArgs", message, {&IID_ICoreWebView2WebMessageReceivedEventArgs});

    auto* key = MakeTable<ICoreWebView2AcceleratorKeyPressedEventArgsVtbl>();
    key->get_KeyEventKind = KeyGetKind;
    key->get_VirtualKey = KeyGetVirtualKey;
    key->get_KeyEventLParam = KeyGetLParam;
    key->get_Handled = KeyGetHandled;
    key->put_Handled = KeyPutHandled;
    g_keyArgs = MakeObject("AcceleratorKeyPressedEventArgs", key, {&IID_ICoreWebView2AcceleratorKeyPressedEventArgs});

    auto* failed = MakeTable<ICoreWebView2ProcessFailedEventArgsVtbl>();
    failed->get_ProcessFailedKind = FailedGetKind;
    g_failedArgs = MakeObject("ProcessFailedEventArgs", failed, {&IID_ICoreWebView2ProcessFailedEventArgs});
}

void PlayNextStep();

HWND ClockWindow();

// Called directly for the box's title, then by EnumChildWindows for its controls, adding to one
// string. A title "A" with children "B" and "C" gives "A | B | C"; windows without text leave no
// separator. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectText(HWND window, LPARAM text)
{
    wchar_t buffer[2048];
    if (GetWindowTextW(window, buffer, 2048) > 0)
    {
        auto* out = reinterpret_cast<std::string*>(text);
        *out += (out->empty() ? "" : " | ") + Utf8(buffer);
    }
    return TRUE;
}

// "#32770" is the class Windows gives to its dialogs, message boxes included. FALSE ends the
// enumeration at the first visible one, and the caller's handle stays null when there is none.
BOOL CALLBACK FindBox(HWND window, LPARAM found)
{
    wchar_t name[64];
    if (IsWindowVisible(window) && GetClassNameW(window, name, 64) && wcscmp(name, L"#32770") == 0)
    {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The program's message boxes: logged and closed, so that a case never waits for a click.
bool g_closeAfterBox = false;

// Polls by arming itself again at the end of each run. It works even while the program is blocked
// in a message box, because the box's own message loop dispatches this thread's timers.
void WatchBoxes()
{
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (box)
    {
        std::string text;
        CollectText(box, reinterpret_cast<LPARAM>(&text));
        EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
        Log("message box: %s", Shown(text, 2000).c_str());
        // Posted, not sent, so the box handles them in its own loop after this function has
        // returned. The OK command answers the box, and the close message covers one that does not
        // end on that command.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        PostMessageW(box, WM_CLOSE, 0, 0);
        if (g_closeAfterBox)
        {
            // Set when a step was made to fail: the program cannot go on, so its window is asked
            // to close. The half second gives the code behind the box time to return first, and
            // clearing the flag makes this happen once.
            Later(500, [] { PostMessageW(ClockWindow(), WM_CLOSE, 0, 0); });
            g_closeAfterBox = false;
        }
    }
    // Last, so that two runs of the watcher never overlap.
    Later(250, WatchBoxes);
}

// A navigation as the engine runs it: NavigationStarting, which may cancel it; then the new
// document, its DOMContentLoaded and NavigationCompleted.
void RunNavigation(const std::wstring& uri, bool user)
{
    // Also resets cancel, or a navigation cancelled earlier would make this one count as cancelled
    // too.
    g_navigation = {uri, user ? TRUE : FALSE, FALSE};
    auto* webView = As<ICoreWebView2>(g_engine.webView);
    Fire("NavigationStarting", webView, As<ICoreWebView2NavigationStartingEventArgs>(g_navigationStarting));
    // A cancelled navigation leaves source, the crash state and the case untouched, and none of
    // the later events fire.
    if (g_navigation.cancel)
    {
        Log("navigation to %s cancelled", Utf8(uri.c_str()).c_str());
        return;
    }
    // Updated before SourceChanged, so a handler that asks for get_Source already receives the new
    // address.
    g_engine.source = uri;
    if (g_engine.crashed)
    {
        Log("page loaded again %lu ms after the renderer ended", GetTickCount() - g_engine.crashedAt);
        g_engine.crashed = false;
    }
    Fire("SourceChanged", webView, As<ICoreWebView2SourceChangedEventArgs>(g_sourceChanged));
    Fire("DOMContentLoaded", webView, As<ICoreWebView2DOMContentLoadedEventArgs>(g_domContentLoaded));
    Fire("NavigationCompleted", webView, As<ICoreWebView2NavigationCompletedEventArgs>(g_navigationCompleted));
    Log("navigation to %s loaded", Utf8(uri.c_str()).c_str());
    // Both parts are required: a local file whose address contains index.html counts, while
    // about:blank does not.
    const bool clockPage = uri.rfind(L"file:", 0) == 0 && uri.find(L"index.html") != std::wstring::npos;
    if (clockPage && !g_engine.casePlayed)
    {
        g_engine.casePlayed = true;
        // The delay lets work queued by the handlers above, such as script completions, run before
        // the first step.
        Later(300, PlayNextStep);
    }
}

// Picks the first visible, captioned window with no owner that is not a dialog. Excluding the
// dialog class matters when a message box is open, since it has a caption as well.
BOOL CALLBACK FindFrame(HWND window, LPARAM found)
{
    wchar_t name[64];
    if (IsWindowVisible(window) && !GetWindow(window, GW_OWNER) && (GetWindowLongW(window, GWL_STYLE) & WS_CAPTION) &&
        GetClassNameW(window, name, 64) && wcscmp(name, L"#32770") != 0)
    {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The window the view was made in, or before that the thread's one captioned window.
HWND ClockWindow()
{
    // The parent may be a child window inside the frame, but minimise, restore and close must
    // reach the top-level one. The search below is needed when the environment fails, as no
    // controller has been asked for by then.
    if (g_engine.parent)
        return GetAncestor(g_engine.parent, GA_ROOT);
    HWND frame = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindFrame, reinterpret_cast<LPARAM>(&frame));
    return frame;
}

// ---- the web view ----

HRESULT STDMETHODCALLTYPE WvGetSettings(ICoreWebView2*, ICoreWebView2Settings** settings)
{
    *settings = As<ICoreWebView2Settings>(g_engine.settings);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WvGetSource(ICoreWebView2*, LPWSTR* uri)
{
    *uri = TaskString(g_engine.source);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WvNavigate(ICoreWebView2*, LPCWSTR uri)
{
    Log("Navigate %s", Utf8(uri).c_str());
    // Copied, because the caller's pointer need only be valid during the call, while the
    // navigation starts later. The delay also means that the program's handlers are never entered
    // from inside its own Navigate call.
    const std::wstring target = uri;
    Later(10, [target] { RunNavigation(target, false); });
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WvNavigateToString(ICoreWebView2*, LPCWSTR html)
{
    // Only logged: the source stays as it was and no navigation events follow.
    Log("NavigateToString %s", Shown(Utf8(html), 200).c_str());
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WvReload(ICoreWebView2*)
{
    Log("Reload");
    // The address is taken now, so a navigation that completes before the timer fires does not
    // change what is reloaded. The complete series of events runs again, including
    // NavigationStarting, which can cancel the reload.
    const std::wstring target = g_engine.source;
    Later(10, [target] { RunNavigation(target, false); });
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WvStop(ICoreWebView2*)
{
    Log("Stop");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WvGetDocumentTitle(ICoreWebView2*, LPWSTR* title)
{
    *title = TaskString(L"Tavrin");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WvAddScript(ICoreWebView2*, LPCWSTR script,
                                      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler)
{
    Log("AddScriptToExecuteOnDocumentCreated %s", Shown(Utf8(script)).c_str());
    if (handler)
    {
        // Keeps the handler alive until the completion runs; the Release after Invoke gives this
        // reference back. The other completions in the file use the same pairing.
        handler->lpVtbl->AddRef(handler);
        Later(1,
              [handler]
              {
                  handler->lpVtbl->Invoke(handler, S_OK, L"script-1");
                  handler->lpVtbl->Release(handler);
              });
    }
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WvExecuteScript(ICoreWebView2*, LPCWSTR script,
                                          ICoreWebView2ExecuteScriptCompletedHandler* handler)
{
    // The script is recorded but never run, so the completion always reports success with "null",
    // the JSON text for a script without a result. Code that needs a real value back cannot be
    // exercised here.
    Log("ExecuteScript %s", Shown(Utf8(script)).c_str());
    if (handler)
    {
        handler->lpVtbl->AddRef(handler);
        Later(1,
              [handler]
              {
                  handler->lpVtbl->Invoke(handler, S_OK, L"null");
                  handler->lpVtbl->Release(handler);
              });
    }
    return S_OK;
}

#define EVENT_METHODS(Event, Handler)                                                                                  \
    HRESULT STDMETHODCALLTYPE WvAdd##Event(ICoreWebView2*, Handler* handler, EventRegistrationToken* token)            \
    {                                                                                                                  \
        return Subscribe(#Event, reinterpret_cast<IUnknown*>(handler), token);                                         \
    }                                                                                                                  \
    HRESULT STDMETHODCALLTYPE WvRemove##Event(ICoreWebView2*, EventRegistrationToken)                                  \
    {                                                                                                                  \
        return Unsubscribe(#Event);                                                                                    \
    }
// Each line makes one add and one remove method. NewWindowRequested, DocumentTitleChanged and
// ContainsFullScreenElementChanged can be subscribed to and are logged, but nothing fires them.
EVENT_METHODS(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
EVENT_METHODS(SourceChanged, ICoreWebView2SourceChangedEventHandler)
EVENT_METHODS(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
EVENT_METHODS(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
EVENT_METHODS(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
EVENT_METHODS(ContainsFullScreenElementChanged, ICoreWebView2ContainsFullScreenElementChangedEventHandler)
EVENT_METHODS(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
EVENT_METHODS(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
#undef EVENT_METHODS

HRESULT STDMETHODCALLTYPE WvAddDOMContentLoaded(ICoreWebView2_2*, ICoreWebView2DOMContentLoadedEventHandler* handler,
                                                EventRegistrationToken* token)
{
    // Outside the macro because this event belongs to ICoreWebView2_2, so its methods take that
    // type as their first parameter.
    return Subscribe("DOMContentLoaded", reinterpret_cast<IUnknown*>(handler), token);
}
HRESULT STDMETHODCALLTYPE WvRemoveDOMContentLoaded(ICoreWebView2_2*, EventRegistrationToken)
{
    return Unsubscribe("DOMContentLoaded");
}

// ---- settings: each change logged ----

#define SETTING(Name)                                                                                                  \
    HRESULT STDMETHODCALLTYPE SetPut##Name(ICoreWebView2Settings*, BOOL value)                                         \
    {                                                                                                                  \
        Log("Settings put_" #Name " %d", value ? 1 : 0);                                                               \
        return S_OK;                                                                                                   \
    }
// Values are logged and not stored, so they have no effect on later behaviour: messages still
// arrive after IsWebMessageEnabled is turned off. Turning on the first setting logs "Settings
// put_IsScriptEnabled 1". Each name must match a put_ method that MakeEngine assigns.
SETTING(IsScriptEnabled)
SETTING(IsWebMessageEnabled)
SETTING(AreDefaultScriptDialogsEnabled)
SETTING(IsStatusBarEnabled)
SETTING(AreDevToolsEnabled)
SETTING(AreDefaultContextMenusEnabled)
SETTING(IsZoomControlEnabled)
SETTING(IsBuiltInErrorPageEnabled)
#undef SETTING

// ---- the controller ----

HRESULT STDMETHODCALLTYPE CtlPutIsVisible(ICoreWebView2Controller*, BOOL visible)
{
    Log("Controller put_IsVisible %d", visible ? 1 : 0);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CtlPutBounds(ICoreWebView2Controller*, RECT bounds)
{
    // The rectangle is written as left, top, right, bottom, not as a width and height.
    Log("Controller put_Bounds %ld %ld %ld %ld", bounds.left, bounds.top, bounds.right, bounds.bottom);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CtlGetZoomFactor(ICoreWebView2Controller*, double* zoom)
{
    *zoom = 1.0;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CtlMoveFocus(ICoreWebView2Controller*, COREWEBVIEW2_MOVE_FOCUS_REASON reason)
{
    Log("Controller MoveFocus %d", static_cast<int>(reason));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CtlGetCoreWebView2(ICoreWebView2Controller*, ICoreWebView2** webView)
{
    *webView = As<ICoreWebView2>(g_engine.webView);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE CtlAddAccelerator(ICoreWebView2Controller*,
                                            ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                            EventRegistrationToken* token)
{
    return Subscribe("AcceleratorKeyPressed", reinterpret_cast<IUnknown*>(handler), token);
}
HRESULT STDMETHODCALLTYPE CtlRemoveAccelerator(ICoreWebView2Controller*, EventRegistrationToken)
{
    return Unsubscribe("AcceleratorKeyPressed");
}
HRESULT STDMETHODCALLTYPE CtlClose(ICoreWebView2Controller*)
{
    // Nothing is torn down, so the objects stay valid and timers that are already waiting can
    // still use them.
    Log("Controller Close");
    return S_OK;
}

// ---- the environment ----

HRESULT FailureFor(const char* step)
{
    // Chooses the result of one step from a "step:number" setting. With "controller:0x80004005",
    // asking for "controller" returns that failing HRESULT, and asking for "environment" returns
    // S_OK because the prefix differs.
    const char* fail = getenv("TAVRIN_STANDIN_FAIL");
    const size_t length = strlen(step);
    // The colon must follow directly, so a longer word that starts with the step's name does not
    // match. Base 0 lets the number be hexadecimal with 0x or plain decimal.
    if (fail && strncmp(fail, step, length) == 0 && fail[length] == ':')
        return static_cast<HRESULT>(strtoul(fail + length + 1, nullptr, 0));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EnvCreateController(ICoreWebView2Environment*, HWND parent,
                                              ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler)
{
    Log("Environment CreateCoreWebView2Controller");
    // Recorded before the completion, so ClockWindow can find the frame even when the controller
    // is made to fail.
    g_engine.parent = parent;
    handler->lpVtbl->AddRef(handler);
    Later(20,
          [handler]
          {
              const HRESULT failure = FailureFor("controller");
              if (FAILED(failure))
              {
                  Log("controller completes with 0x%08lx", static_cast<unsigned long>(failure));
                  // Set before Invoke, as the program may show its message box inside that call,
                  // and WatchBoxes reads the flag while the box is open.
                  g_closeAfterBox = true;
              }
              // On failure the handler gets a null controller along with the code, as a COM
              // completion does; the object exists either way.
              handler->lpVtbl->Invoke(handler, failure,
                                      FAILED(failure) ? nullptr : As<ICoreWebView2Controller>(g_engine.controller));
              handler->lpVtbl->Release(handler);
          });
    return S_OK;
}

void MakeEngine()
{
    // First, because the arguments objects must exist before any event can fire. The rest can be
    // in any order: no method runs until the environment is handed out.
    MakeArgs();
    auto* env = MakeTable<ICoreWebView2EnvironmentVtbl>();
    env->CreateCoreWebView2Controller = EnvCreateController;
    g_engine.environment = MakeObject("Environment", env, {&IID_ICoreWebView2Environment});

    auto* ctl = MakeTable<ICoreWebView2ControllerVtbl>();
    ctl->put_IsVisible = CtlPutIsVisible;
    ctl->put_Bounds = CtlPutBounds;
    ctl->get_ZoomFactor = CtlGetZoomFactor;
    ctl->MoveFocus = CtlMoveFocus;
    ctl->get_CoreWebView2 = CtlGetCoreWebView2;
    ctl->add_AcceleratorKeyPressed = CtlAddAccelerator;
    ctl->remove_AcceleratorKeyPressed = CtlRemoveAccelerator;
    ctl->Close = CtlClose;
    g_engine.controller = MakeObject("Controller", ctl, {&IID_ICoreWebView2Controller});

    auto* settings = MakeTable<ICoreWebView2SettingsVtbl>();
    settings->put_IsScriptEnabled = SetPutIsScriptEnabled;
    settings->put_IsWebMessageEnabled = SetPutIsWebMessageEnabled;
    settings->put_AreDefaultScriptDialogsEnabled = SetPutAreDefaultScriptDialogsEnabled;
    settings->put_IsStatusBarEnabled = SetPutIsStatusBarEnabled;
    settings->put_AreDevToolsEnabled = SetPutAreDevToolsEnabled;
    settings->put_AreDefaultContextMenusEnabled = SetPutAreDefaultContextMenusEnabled;
    settings->put_IsZoomControlEnabled = SetPutIsZoomControlEnabled;
    settings->put_IsBuiltInErrorPageEnabled = SetPutIsBuiltInErrorPageEnabled;
    g_engine.settings = MakeObject("Settings", settings, {&IID_ICoreWebView2Settings});

    // The second version of the view's interface is the newest the toolkit asks for.
    auto* wv = MakeTable<ICoreWebView2_2Vtbl>();
    // A derived COM interface begins with all the methods of its base in the same order, so the
    // front of the larger table can be filled through the base type. The two DOMContentLoaded
    // methods lie beyond that part and are set through wv.
    auto* base = reinterpret_cast<ICoreWebView2Vtbl*>(wv);
    base->get_Settings = WvGetSettings;
    base->get_Source = WvGetSource;
    base->Navigate = WvNavigate;
    base->NavigateToString = WvNavigateToString;
    base->Reload = WvReload;
    base->Stop = WvStop;
    base->get_DocumentTitle = WvGetDocumentTitle;
    base->AddScriptToExecuteOnDocumentCreated = WvAddScript;
    base->ExecuteScript = WvExecuteScript;
    base->add_NavigationStarting = WvAddNavigationStarting;
    base->remove_NavigationStarting = WvRemoveNavigationStarting;
    base->add_SourceChanged = WvAddSourceChanged;
    base->remove_SourceChanged = WvRemoveSourceChanged;
    base->add_NavigationCompleted = WvAddNavigationCompleted;
    base->remove_NavigationCompleted = WvRemoveNavigationCompleted;
    base->add_NewWindowRequested = WvAddNewWindowRequested;
    base->remove_NewWindowRequested = WvRemoveNewWindowRequested;
    base->add_DocumentTitleChanged = WvAddDocumentTitleChanged;
    base->remove_DocumentTitleChanged = WvRemoveDocumentTitleChanged;
    base->add_ContainsFullScreenElementChanged = WvAddContainsFullScreenElementChanged;
    base->remove_ContainsFullScreenElementChanged = WvRemoveContainsFullScreenElementChanged;
    base->add_WebMessageReceived = WvAddWebMessageReceived;
    base->remove_WebMessageReceived = WvRemoveWebMessageReceived;
    base->add_ProcessFailed = WvAddProcessFailed;
    base->remove_ProcessFailed = WvRemoveProcessFailed;
    wv->add_DOMContentLoaded = WvAddDOMContentLoaded;
    wv->remove_DOMContentLoaded = WvRemoveDOMContentLoaded;
    // Both ids lead to this one object, so a caller may use the pointer as either version.
    g_engine.webView = MakeObject("WebView", wv, {&IID_ICoreWebView2, &IID_ICoreWebView2_2});
}

// ---- the case ----

std::string Unescape(const std::string& text)
{
    std::wstring out;
    const std::wstring wide = Wide(text);
    for (size_t i = 0; i < wide.size(); ++i)
    {
        if (wide[i] == L'\\' && i + 1 < wide.size() && wide[i + 1] == L'\\')
        {
            out += L'\\';
            ++i;
        }
        else if (wide[i] == L'\\' && i + 5 < wide.size() + 0 && wide[i + 1] == L'u')
        {
            out += static_cast<wchar_t>(wcstoul(wide.substr(i + 2, 4).c_str(), nullptr, 16));
            // Five here and one from the loop pass over the six characters of the escape.
            i += 5;
        }
        else
            out += wide[i];
    }
    return Utf8(out.c_str());
}

UINT VirtualKey(const std::string& name)
{
    if (name == "F5")
        return VK_F5;
    if (name == "F11")
        return VK_F11;
    if (name == "Escape")
        return VK_ESCAPE;
    // Virtual key codes of letters equal their upper-case ASCII codes, so "a" and "A" both give
    // 0x41. Names that are not known give 0.
    if (name.size() == 1 && isalpha(static_cast<unsigned char>(name[0])))
        return static_cast<UINT>(toupper(static_cast<unsigned char>(name[0])));
    return 0;
}

void PressKey(const std::string& line)
{
    char name[32] = {};
    // The width of 31 leaves room for the terminator in the 32-byte buffer.
    sscanf(line.c_str(), "key %31s", name);
    // The leading space keeps a modifier apart from the key's name; modifiers may come in any
    // order.
    const bool ctrl = line.find(" ctrl") != std::string::npos;
    const bool shift = line.find(" shift") != std::string::npos;
    const bool alt = line.find(" alt") != std::string::npos;
    g_key = {};
    g_key.vk = VirtualKey(name);
    g_key.kind = alt ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN : COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    // Packed as in a WM_KEYDOWN message: the repeat count in the low word, the scan code from bit
    // 16, the Alt flag at bit 29. F5, with scan code 0x3F, gives 0x003F0001, and with Alt
    // 0x203F0001.
    g_key.lParam =
        1 | (static_cast<INT>(MapVirtualKeyW(g_key.vk, MAPVK_VK_TO_VSC)) << 16) | (alt ? (KF_ALTDOWN << 16) : 0);
    // The modifiers as the program reads them, from this thread's keyboard state.
    BYTE saved[256], state[256];
    // The real state is saved and put back after the event, so a simulated modifier does not stay
    // pressed for the steps that follow.
    GetKeyboardState(saved);
    memcpy(state, saved, sizeof(state));
    // The high bit, 0x80, means "down". The general and the left-hand key are both set, so a
    // program that asks for either gets the same answer.
    state[VK_CONTROL] = state[VK_LCONTROL] = ctrl ? 0x80 : 0;
    state[VK_SHIFT] = state[VK_LSHIFT] = shift ? 0x80 : 0;
    state[VK_MENU] = state[VK_LMENU] = alt ? 0x80 : 0;
    SetKeyboardState(state);
    // Counted before firing, because a handler may unsubscribe while it runs.
    const size_t handlers = HandlerCount("AcceleratorKeyPressed");
    Fire("AcceleratorKeyPressed", As<ICoreWebView2Controller>(g_engine.controller),
         As<ICoreWebView2AcceleratorKeyPressedEventArgs>(g_keyArgs));
    SetKeyboardState(saved);
    const std::string shown = std::string(name) + (ctrl ? "+ctrl" : "") + (shift ? "+shift" : "") + (alt ? "+alt" : "");
    if (!handlers)
        Log("key %s: nobody subscribed to AcceleratorKeyPressed; the page has it", shown.c_str());
    else if (g_key.handled)
        Log("key %s: handled by the program; the page never sees it", shown.c_str());
    else
    {
        Log("key %s: left to the page", shown.c_str());
        // What the engine does with an accelerator nobody handled.
        if (g_key.vk == VK_F5)
        {
            Log("the engine reloads by itself");
            // The null view is fine, since WvReload ignores that argument.
            WvReload(nullptr);
        }
    }
}

// Runs one step and arms the timer for the next, so steps never overlap, even when one blocks in a
// message box. The chain ends when the queue is empty.
void PlayNextStep()
{
    if (g_engine.steps.empty())
        return;
    const std::string line = g_engine.steps.front();
    g_engine.steps.pop_front();
    Log("step: %s", Shown(line).c_str());
    // The pause after an ordinary step, in milliseconds, which gives queued completions time to
    // run; only "wait" changes it.
    UINT next = 200;
    if (line.rfind("post ", 0) == 0)
    {
        g_message = Wide(Unescape(line.substr(5)));
        Fire("WebMessageReceived", As<ICoreWebView2>(g_engine.webView),
             As<ICoreWebView2WebMessageReceivedEventArgs>(g_messageArgs));
    }
    else if (line.rfind("key ", 0) == 0)
        PressKey(line);
    else if (line.rfind("navigate ", 0) == 0)
    {
        std::string rest = line.substr(9);
        // With "about:blank user" the last five characters are " user", so they are cut off and
        // the navigation counts as started by the user. The size check keeps the subtraction from
        // wrapping round on short text.
        const bool user = rest.size() > 5 && rest.compare(rest.size() - 5, 5, " user") == 0;
        if (user)
            rest.resize(rest.size() - 5);
        RunNavigation(Wide(rest), user);
    }
    else if (line == "crash")
    {
        // Set with the time before the event fires, so a program that reloads straight from its
        // handler is measured from the right moment.
        g_engine.crashed = true;
        g_engine.crashedAt = GetTickCount();
        Log("renderer ended; %zu ProcessFailed handlers", HandlerCount("ProcessFailed"));
        Fire("ProcessFailed", As<ICoreWebView2>(g_engine.webView),
             As<ICoreWebView2ProcessFailedEventArgs>(g_failedArgs));
    }
    else if (line == "minimise")
        ShowWindow(ClockWindow(), SW_MINIMIZE);
    else if (line == "restore")
        ShowWindow(ClockWindow(), SW_RESTORE);
    else if (line.rfind("wait ", 0) == 0)
        next = static_cast<UINT>(atoi(line.c_str() + 5));
    else if (line == "close")
        PostMessageW(ClockWindow(), WM_CLOSE, 0, 0);
    else
        Log("unknown step: %s", Shown(line).c_str());
    // Armed after the step has returned, so the pause is counted from its end. A "wait 0" still
    // goes through the timer, because Later turns 0 into 1.
    Later(next, PlayNextStep);
}

// Reads the whole case into memory up front. With no path set there are no steps, and the program
// simply runs; an unreadable file is logged and has the same effect.
void ReadCase()
{
    const char* path = getenv("TAVRIN_STANDIN_CASE");
    if (!path)
        return;
    FILE* file = fopen(path, "rb");
    if (!file)
    {
        Log("cannot read the case %s", path);
        return;
    }
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, file))
    {
        std::string line = buffer;
        // Removes both line end characters, as the file is opened in binary mode and may have CRLF
        // ends. A CR left behind would make "close" an unknown step.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // Besides comments and empty lines, this passes over "expect", "absent", "set" and
        // "stored" lines, which are not steps to play. The trailing space in each prefix is part
        // of the match.
        if (line.empty() || line[0] == '#' || line.rfind("expect ", 0) == 0 || line.rfind("absent ", 0) == 0 ||
            line.rfind("set ", 0) == 0 || line.rfind("stored ", 0) == 0)
            continue;
        g_engine.steps.push_back(line);
    }
    fclose(file);
}

} // anonymous namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version)
{
    // The program's check for a runtime: success with a version string means that one is present.
    // The string is task memory, which the caller frees.
    Log("GetAvailableCoreWebView2BrowserVersionString");
    *version = TaskString(L"120.0.0.0 stand-in");
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browserFolder, PCWSTR userDataFolder,
                                             ICoreWebView2EnvironmentOptions* options,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)
{
    // Only the first call builds the objects, loads the case and starts the box watcher. Later
    // calls reuse them, so the steps are not queued twice and there is just one watcher.
    if (!g_engine.environment)
    {
        MakeEngine();
        ReadCase();
        Later(250, WatchBoxes);
    }
    wchar_t arguments[4096] = L"";
    // A length of 0 covers a variable that is not set as well as an empty one, and the log shows
    // "(not set)" for both.
    const DWORD length = GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", arguments, 4096);
    Log("CreateCoreWebView2EnvironmentWithOptions browserFolder=[%s] userDataFolder=[%s] options=%s",
        Utf8(browserFolder).c_str(), Utf8(userDataFolder).c_str(), options ? "given" : "none");
    Log("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=%s", length ? Utf8(arguments).c_str() : "(not set)");
    handler->lpVtbl->AddRef(handler);
    // The function returns before the handler is called, so the program must cope with an
    // environment that arrives later through its message loop.
    Later(20,
          [handler]
          {
              const HRESULT failure = FailureFor("environment");
              if (FAILED(failure))
              {
                  Log("environment completes with 0x%08lx", static_cast<unsigned long>(failure));
                  // Set ahead of Invoke for the same reason as in EnvCreateController: the message
                  // box may open within that call.
                  g_closeAfterBox = true;
              }
              handler->lpVtbl->Invoke(handler, failure,
                                      FAILED(failure) ? nullptr : As<ICoreWebView2Environment>(g_engine.environment));
              handler->lpVtbl->Release(handler);
          });
    return S_OK;
}
