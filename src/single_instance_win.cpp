#include "single_instance.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <windows.h>

#include <chrono>
#include <thread>

namespace
{

const wchar_t kWindowClass[] = L"TavrinClaim";
// A hidden window named after the program's own file, by which its installer and uninstaller
// find the clock that runs from their folder and ask it to close.
const wchar_t kProgramClass[] = L"TavrinProgram";
const UINT kComeForward = WM_APP + 1;

// The settings file as the file system knows it, whatever path reached it (links, junctions,
// short names, another spelling of the case): its folder's volume and file index, and its name.
// The folder, not the file: the file may not exist yet.
wxString FileIdentity(const wxString& settingsPath)
{
    wxFileName name(settingsPath);
    name.MakeAbsolute();
    const wxString folder = name.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
    HANDLE handle = CreateFileW(folder.wc_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    // NTFS and FAT compare names without case.
    const wxString file = name.GetFullName().Upper();
    if (!known)
    {
        name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_LONG);
        return name.GetFullPath().Upper();
    }
    return wxString::Format("%08lx:%08lx%08lx\\", info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow) +
           file;
}

wxString ProgramFile()
{
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4)
        return wxString();
    wchar_t longPath[MAX_PATH * 4];
    const DWORD longLength = GetLongPathNameW(path, longPath, MAX_PATH * 4);
    return longLength > 0 && longLength < MAX_PATH * 4 ? wxString(longPath) : wxString(path);
}

// The one visible top-level window of this thread that has a caption: the clock's.
BOOL CALLBACK FindClockWindow(HWND window, LPARAM found)
{
    if (IsWindowVisible(window) && !GetWindow(window, GW_OWNER) && (GetWindowLongW(window, GWL_STYLE) & WS_CAPTION))
    {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

} // anonymous namespace

struct SingleInstance::Impl
{
    SingleInstance* owner = nullptr;
    HANDLE mutex = nullptr;
    HWND window = nullptr;
    HWND programWindow = nullptr;
    bool asked = false;

    ~Impl()
    {
        if (programWindow)
            DestroyWindow(programWindow);
        if (window)
            DestroyWindow(window);
        if (mutex)
            CloseHandle(mutex);
    }

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE)
        {
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        }
        else if (message == kComeForward)
        {
            auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (!impl)
                return 0;
            impl->asked = true;
            if (impl->owner->m_onRequest)
                impl->owner->m_onRequest();
            // The start that asked let this process take the foreground; raising the window only
            // puts it on top of the others.
            HWND clock = nullptr;
            EnumThreadWindows(GetCurrentThreadId(), FindClockWindow, reinterpret_cast<LPARAM>(&clock));
            if (clock)
                SetForegroundWindow(clock);
            // The answer the asking start waits for: a clock is here.
            return 1;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // Asked to close (by an update or an uninstall of this folder): the clock closes as when its
    // own window is closed, saving first, and the program ends.
    static LRESULT CALLBACK ProgramProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_CLOSE)
        {
            HWND clock = nullptr;
            EnumThreadWindows(GetCurrentThreadId(), FindClockWindow, reinterpret_cast<LPARAM>(&clock));
            if (clock)
                PostMessageW(clock, WM_CLOSE, 0, 0);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

SingleInstance::SingleInstance() : m_impl(std::make_unique<Impl>())
{
    m_impl->owner = this;
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::Claim(const wxString& settingsPath)
{
    const wxString name = "tavrin-" + ClaimName(FileIdentity(settingsPath));
    // Local: the user's own session; another user's clocks never meet this one.
    const wxString mutexName = "Local\\" + name;

    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Impl::Proc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    WNDCLASSW programClass = {};
    programClass.lpfnWndProc = Impl::ProgramProc;
    programClass.hInstance = module;
    programClass.lpszClassName = kProgramClass;
    RegisterClassW(&programClass);

    // The clock that holds the claim may not have its window yet, or may just be ending: try
    // again until it answers, the claim is free, or the time is up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true)
    {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.wc_str());
        if (!mutex)
        {
            m_problem = wxString::Format("Cannot make sure that only one Tavrin runs on %s: %s", settingsPath,
                                         wxSysErrorMsgStr(GetLastError()));
            return Role::Alone;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
        {
            m_impl->mutex = mutex;
            // Message-only: never shown, and found only by its name.
            m_impl->window = CreateWindowExW(0, kWindowClass, name.wc_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                             module, m_impl.get());
            // Top-level (never shown), so that a plain FindWindow finds it.
            m_impl->programWindow = CreateWindowExW(WS_EX_TOOLWINDOW, kProgramClass, ProgramFile().wc_str(), WS_POPUP,
                                                    0, 0, 0, 0, nullptr, nullptr, module, nullptr);
            return Role::First;
        }
        CloseHandle(mutex);
        if (HWND first = FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, name.wc_str()))
        {
            DWORD process = 0;
            GetWindowThreadProcessId(first, &process);
            // This start is in the foreground, as the user just started it: hand that on.
            AllowSetForegroundWindow(process);
            DWORD_PTR answer = 0;
            if (SendMessageTimeoutW(first, kComeForward, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer) && answer == 1)
                return Role::Second;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return Role::NoAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int SingleInstance::RequestFd() const
{
    return -1;
}

bool SingleInstance::TakeRequests(const std::function<void()>& raise)
{
    if (!m_impl->asked)
        return false;
    m_impl->asked = false;
    if (raise)
        raise();
    return true;
}
