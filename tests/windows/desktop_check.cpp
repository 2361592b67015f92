// Drives the real program the way a user's desktop does, for scripts/test_windows.sh:
//   desktop_check shortcut LINK           starts the program a shortcut points at, waits for its
//                                         window and closes it; prints the target
//   desktop_check instance PROGRAM OTHER  starts PROGRAM, starts it again (that start must
//                                         bring the first forward and end), then starts OTHER
//                                         (a copy in another folder), which must run beside it
//   desktop_check hold FILE SECONDS       keeps FILE open, as a running program keeps its own
//                                         file, for SECONDS; prints "holding" once it does
// Exits 0 when every step held; each step prints one line.
#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{

const DWORD kBound = 180000; // ms: under wine on a busy machine a first window can be slow

struct Found
{
    DWORD process;
    HWND window;
};

BOOL CALLBACK FindWindowOf(HWND window, LPARAM data)
{
    auto* found = reinterpret_cast<Found*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (process == found->process && IsWindowVisible(window) && std::wstring(title) == L"Tavrin")
    {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

// Runs this thread's messages while waiting for done(), up to the bound.
template <typename Done> bool WaitFor(Done done)
{
    const ULONGLONG start = GetTickCount64();
    while (!done())
    {
        if (GetTickCount64() - start > kBound)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    return true;
}

struct Started
{
    PROCESS_INFORMATION info = {};
    HWND window = nullptr;
};

bool Start(const std::wstring& program, Started& started)
{
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    return CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started.info);
}

bool WaitForWindow(Started& started)
{
    WaitForInputIdle(started.info.hProcess, kBound);
    return WaitFor(
               [&]
               {
                   Found found{started.info.dwProcessId, nullptr};
                   EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&found));
                   started.window = found.window;
                   return found.window != nullptr || WaitForSingleObject(started.info.hProcess, 0) == WAIT_OBJECT_0;
               }) &&
           started.window;
}

bool Running(const Started& started)
{
    return WaitForSingleObject(started.info.hProcess, 0) == WAIT_TIMEOUT;
}

BOOL CALLBACK PrintText(HWND window, LPARAM depth)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    wchar_t kind[64] = {};
    GetClassNameW(window, kind, 64);
    if (*text)
        std::printf("%*s%ls \"%ls\"\n", static_cast<int>(depth), "", kind, text);
    return TRUE;
}

BOOL CALLBACK PrintWindowOf(HWND window, LPARAM data)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == static_cast<DWORD>(data) && IsWindowVisible(window))
    {
        PrintText(window, 6);
        EnumChildWindows(window, PrintText, 8);
    }
    return TRUE;
}

struct Boxes
{
    DWORD process;
    HWND clock;
    std::vector<HWND> found;
};

// A message box or dialog of the program: one of its windows, other than the clock window, that
// the clock window owns or that is a dialog box.
BOOL CALLBACK FindBox(HWND window, LPARAM data)
{
    auto* boxes = reinterpret_cast<Boxes*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t kind[16] = {};
    GetClassNameW(window, kind, 16);
    if (process == boxes->process && window != boxes->clock && IsWindowVisible(window) &&
        (GetWindow(window, GW_OWNER) == boxes->clock || std::wstring(kind) == L"#32770"))
        boxes->found.push_back(window);
    return TRUE;
}

BOOL CALLBACK AddStaticText(HWND window, LPARAM data)
{
    wchar_t kind[16] = {};
    GetClassNameW(window, kind, 16);
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    if (std::wstring(kind) == L"Static" && *text)
        *reinterpret_cast<std::wstring*>(data) += std::wstring(L" ") + text;
    return TRUE;
}

// Closes the clock window as a user does: a box the program shows in front of it (the clock
// window takes no input meanwhile) is closed first, and the window is closed again if it is
// still there once the box has gone.
bool Close(Started& started)
{
    std::set<HWND> answered;
    bool closeWindow = true;
    const bool ended = WaitFor(
        [&]
        {
            if (!Running(started))
                return true;
            Boxes boxes{started.info.dwProcessId, started.window, {}};
            EnumWindows(FindBox, reinterpret_cast<LPARAM>(&boxes));
            for (HWND box : boxes.found)
            {
                if (!answered.insert(box).second)
                    continue;
                wchar_t title[128] = {};
                GetWindowTextW(box, title, 128);
                std::wstring text;
                EnumChildWindows(box, AddStaticText, reinterpret_cast<LPARAM>(&text));
                std::printf("     closed a box in front of it: \"%ls\":%ls\n", title, text.c_str());
                std::fflush(stdout);
                PostMessageW(box, WM_CLOSE, 0, 0);
                closeWindow = true;
            }
            if (boxes.found.empty() && closeWindow && started.window && IsWindow(started.window))
            {
                PostMessageW(started.window, WM_CLOSE, 0, 0);
                closeWindow = false;
            }
            return false;
        });
    if (!ended)
    {
        // What kept it: the windows it shows.
        std::printf("    still running, showing:\n");
        EnumWindows(PrintWindowOf, started.info.dwProcessId);
        TerminateProcess(started.info.hProcess, 1);
    }
    CloseHandle(started.info.hProcess);
    CloseHandle(started.info.hThread);
    return ended;
}

int Step(bool held, const char* what)
{
    std::printf("%s %s\n", held ? "ok  " : "FAIL", what);
    std::fflush(stdout);
    return held ? 0 : 1;
}

int Shortcut(const wchar_t* link)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* shell = nullptr;
    IPersistFile* file = nullptr;
    wchar_t target[MAX_PATH] = {};
    bool read = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(&shell))) &&
                SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                SUCCEEDED(file->Load(link, STGM_READ)) && SUCCEEDED(shell->GetPath(target, MAX_PATH, nullptr, 0));
    if (file)
        file->Release();
    if (shell)
        shell->Release();
    std::printf("target %ls\n", target);
    if (Step(read && *target, "the shortcut names a program"))
        return 1;
    Started program;
    if (Step(Start(target, program), "the shortcut's target starts"))
        return 1;
    int failed = Step(WaitForWindow(program), "its clock window shows");
    failed |= Step(Close(program), "it ends when its window is closed");
    return failed;
}

int Instance(const wchar_t* program, const wchar_t* other)
{
    Started first;
    if (Step(Start(program, first) && WaitForWindow(first), "the first start shows its window"))
        return 1;

    // Another window in front, as when the user has gone on to something else.
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TavrinCheckFront";
    RegisterClassW(&windowClass);
    HWND front = CreateWindowExW(0, windowClass.lpszClassName, L"in front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    SetForegroundWindow(front);
    int failed = Step(WaitFor([&] { return GetForegroundWindow() == front; }), "another window is in front");

    Started second;
    DWORD code = 1;
    const bool ended = Start(program, second) && WaitFor([&] { return !Running(second); }) &&
                       GetExitCodeProcess(second.info.hProcess, &code) && code == 0;
    failed |= Step(ended, "a second start on the same folder ends, successfully");
    failed |= Step(WaitFor([&] { return GetForegroundWindow() == first.window; }),
                   "and the first clock's window is in front");
    failed |= Step(Running(first), "the first clock still runs");
    if (Running(second))
        TerminateProcess(second.info.hProcess, 1);
    CloseHandle(second.info.hProcess);
    CloseHandle(second.info.hThread);
    DestroyWindow(front);

    Started beside;
    failed |= Step(Start(other, beside) && WaitForWindow(beside) && Running(beside) && Running(first),
                   "a start on another folder runs beside it");
    failed |= Step(Close(beside), "the other clock ends when its window is closed");
    failed |= Step(Close(first), "the first clock ends when its window is closed");
    return failed;
}

} // anonymous namespace

int Hold(const wchar_t* path, int seconds)
{
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        std::fprintf(stderr, "cannot open the file: %lu\n", GetLastError());
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(seconds) * 1000);
    CloseHandle(file);
    return 0;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && std::wstring(argv[1]) == L"hold")
        return Hold(argv[2], _wtoi(argv[3]));
    if (argc == 3 && std::wstring(argv[1]) == L"shortcut")
        return Shortcut(argv[2]);
    if (argc == 4 && std::wstring(argv[1]) == L"instance")
        return Instance(argv[2], argv[3]);
    std::fprintf(stderr, "usage: desktop_check shortcut LINK | instance PROGRAM OTHER | hold FILE SECONDS\n");
    return 2;
}
