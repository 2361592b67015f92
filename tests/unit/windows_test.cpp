// The Windows parts against the real system calls: the save's replace of tavrin.ini, the
// power request, the claim of one clock per settings file, the watch on the system's time zone
// and the wake-up timer's window, which hears of resumes and of changes of the clock.
#include "power.h"
#include "settings.h"
#include "single_instance.h"
#include "test_support.h"
#include "wake_timer.h"
#include "zone_watch.h"
#include "zone_watch_win.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

namespace
{

wxArrayString FilesIn(const wxString& dir)
{
    wxArrayString files;
    wxDir::GetAllFiles(dir, &files, wxString(), wxDIR_FILES | wxDIR_HIDDEN | wxDIR_DIRS);
    return files;
}

TEST(WindowsSave, ReplacesTheFileInOneStep)
{
    TempDir dir;
    // Windows lines, as the library writes them there.
    const std::string head = "# mine\r\n[clock]\r\nurl=pages/clock.html\r\n[alarms]\r\nlist=";
    const std::string shortList = "[1]", longList = "[" + std::string(20000, 'x') + "]";
    WriteBytes(GetSettingsPath(), head + shortList + "\r\n");
    LogCapture log;

    // A reader that keeps the file open for a while, again and again, while it is saved over and
    // over must only ever see the whole old file or the whole new one: never no file, never a
    // part of one. Windows (and wine) refuse to replace a file that is open; every save must
    // get through once the reader lets go, as a sync tool or a virus scanner does.
    std::atomic<bool> done{false};
    std::vector<std::string> seen;
    long missing = 0;
    std::thread reader(
        [&]
        {
            while (!done)
            {
                HANDLE file = CreateFileW(GetSettingsPath().wc_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (file == INVALID_HANDLE_VALUE)
                {
                    if (GetLastError() == ERROR_FILE_NOT_FOUND)
                        ++missing;
                    continue;
                }
                std::string bytes;
                char buffer[4096];
                DWORD n = 0;
                while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
                    bytes.append(buffer, n);
                if (bytes != head + shortList + "\r\n" && bytes != head + longList + "\r\n")
                    seen.push_back(bytes);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                CloseHandle(file);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        });
    const int saves = 40;
    int saved = 0;
    for (int i = 0; i < saves; ++i)
    {
        const size_t warnings = log.messages.size();
        SaveAlarms(i % 2 ? shortList : longList);
        saved += log.messages.size() == warnings;
    }
    done = true;
    reader.join();

    EXPECT_EQ(saved, saves);
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(seen.empty()) << seen.size() << " reads saw a file that was neither, such as \""
                              << seen.front().substr(0, 200) << "\"";
    SaveAlarms("[3]");
    EXPECT_EQ(ReadBytes(GetSettingsPath()), head + "[3]\r\n");
    EXPECT_EQ(FilesIn(dir.Path()).size(), 1u) << "a temporary file was left behind";
}

TEST(WindowsSave, ReplacesRatherThanRewrites)
{
    TempDir dir;
    WriteBytes(GetSettingsPath(), "[clock]\r\ntimezone=UTC\r\n");
    const auto identity = []
    {
        BY_HANDLE_FILE_INFORMATION info{};
        HANDLE file = CreateFileW(GetSettingsPath().wc_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        GetFileInformationByHandle(file, &info);
        CloseHandle(file);
        return (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    };
    const unsigned long long before = identity();

    SaveTimeZone("Europe/Paris");

    EXPECT_EQ(ReadBytes(GetSettingsPath()), "[clock]\r\ntimezone=Europe/Paris\r\n");
    // A new file took the old one's name: the old one was never opened for writing.
    EXPECT_NE(identity(), before);
}

struct Obstacle
{
    const char* name;
    // Puts the obstacle in the way of the save and returns what takes it away again.
    std::function<std::function<void()>(const wxString& path)> put;
};

const Obstacle kObstacles[] = {
    {"HeldOpenWithoutDeleteSharing",
     [](const wxString& path) -> std::function<void()>
     {
         HANDLE file = CreateFileW(path.wc_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         EXPECT_NE(file, INVALID_HANDLE_VALUE);
         return [file] { CloseHandle(file); };
     }},
    {"ReadOnlyFile",
     [](const wxString& path) -> std::function<void()>
     {
         EXPECT_TRUE(SetFileAttributesW(path.wc_str(), FILE_ATTRIBUTE_READONLY));
         return [path] { SetFileAttributesW(path.wc_str(), FILE_ATTRIBUTE_NORMAL); };
     }},
};

class WindowsFailedSave : public testing::TestWithParam<Obstacle>
{
};

TEST_P(WindowsFailedSave, KeepsTheOldFileByteForByte)
{
    TempDir dir;
    const std::string before = "; hand-written\r\n[clock]\r\ntimezone=Asia/Tokyo\r\n[alarms]\r\nlist=[1]\r\n";
    WriteBytes(GetSettingsPath(), before);
    const std::function<void()> takeAway = GetParam().put(GetSettingsPath());
    LogCapture log;

    SaveAlarms("[2]");
    SaveTimeZone("Europe/Paris");
    takeAway();

    EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the alarms in " + GetSettingsPath()));
    EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the time zone in " + GetSettingsPath()));
    EXPECT_EQ(ReadBytes(GetSettingsPath()), before);
    EXPECT_EQ(FilesIn(dir.Path()).size(), 1u) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsFailedSave, testing::ValuesIn(kObstacles),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<unsigned long> g_flags;

TEST(WindowsPower, PassesTheRequestAndItsWithdrawal)
{
    g_flags.clear();
    SetExecutionStateSetterForTesting(
        [](unsigned long flags) -> unsigned long
        {
            g_flags.push_back(flags);
            return 0;
        });
    PowerRequestOn();
    PowerRequestOff();
    SetExecutionStateSetterForTesting(nullptr);

    EXPECT_EQ(g_flags, (std::vector<unsigned long>{0x80000003, 0x80000000}));
}

TEST(WindowsPower, TheThreadHoldsTheRequestUntilWithdrawn)
{
    // SetThreadExecutionState answers with the state it replaces: set the state it already
    // has, and it tells what the program left there.
    PowerRequestOn();
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED),
              static_cast<EXECUTION_STATE>(0x80000003));
    PowerRequestOff();
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), static_cast<EXECUTION_STATE>(0x80000000));
}

TEST(WindowsWakeTimer, CanWakeOnlyWhereThePowerPlanAllowsWakeTimers)
{
    struct Case
    {
        std::optional<unsigned long> onMains, onBattery;
        bool onBatteryNow, allowed;
    };
    const Case cases[] = {
        {1, 1, false, true},
        {1, 1, true, true},
        {0, 1, false, false},
        {1, 0, true, false},
        // "Important wake timers only", the battery default: the system's, not this program's.
        {1, 2, true, false},
        {2, 1, false, false},
        // Unreadable: only the timer's own answer counts.
        {std::nullopt, std::nullopt, false, true},
        {0, std::nullopt, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanAllowsWakeTimers(c.onMains, c.onBattery, c.onBatteryNow), c.allowed)
            << c.onMains.value_or(99) << " " << c.onBattery.value_or(99) << " " << c.onBatteryNow;
}

// The zone the watch reads, and how often it has read it.
std::wstring g_zone = L"Romance Standard Time";
int g_zoneReads = 0;
int g_zoneChanges = 0;

// Runs this thread's messages until done() holds; false if it still does not after a minute.
bool PumpUntil(const std::function<bool()>& done)
{
    const ULONGLONG start = GetTickCount64();
    while (!done())
    {
        if (GetTickCount64() - start > 60000)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    return true;
}

TEST(WindowsZoneWatch, TellsOnceWhenTheSystemZoneChanged)
{
    _putenv("TZ=");
    SetZoneSignatureSourceForTesting(
        []
        {
            ++g_zoneReads;
            return g_zone;
        });
    WatchSystemTimeZone([] { ++g_zoneChanges; });
    HWND watch = FindWindowW(L"TavrinZoneWatch", nullptr);
    ASSERT_NE(watch, nullptr);

    // The clock set, the zone kept, as the system announces it to every window: the watch
    // looks, and has nothing to tell.
    int reads = g_zoneReads;
    SendMessageTimeoutW(HWND_BROADCAST, WM_TIMECHANGE, 0, 0, SMTO_ABORTIFHUNG, 10000, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return g_zoneReads > reads; }));
    EXPECT_EQ(g_zoneChanges, 0);

    // Another zone, announced by both messages: told once, after they have stopped.
    g_zone = L"Tokyo Standard Time";
    reads = g_zoneReads;
    SendMessageW(watch, WM_TIMECHANGE, 0, 0);
    SendMessageW(watch, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    ASSERT_TRUE(PumpUntil([] { return g_zoneChanges > 0; }));
    EXPECT_EQ(g_zoneChanges, 1);
    EXPECT_EQ(g_zoneReads, reads + 1);
    SetZoneSignatureSourceForTesting(nullptr);
}

TEST(WindowsWakeTimer, TellsOfAResumeAndOfAChangeOfTheClock)
{
    int jumps = 0;
    WakeTimer timer([](bool) {}, [&] { ++jumps; });
    HWND window = FindWindowW(L"TavrinWakeTimer", nullptr);
    ASSERT_NE(window, nullptr);

    // As the system announces a set clock: to every top-level window, this hidden one too.
    SendMessageTimeoutW(HWND_BROADCAST, WM_TIMECHANGE, 0, 0, SMTO_ABORTIFHUNG, 10000, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return jumps > 0; }));
    EXPECT_EQ(jumps, 1);

    const struct
    {
        const char* what;
        WPARAM event;
        int told;
    } events[] = {
        {"going to sleep", PBT_APMSUSPEND, 0},
        {"resumed by itself", PBT_APMRESUMEAUTOMATIC, 1},
        {"resumed by the user", PBT_APMRESUMESUSPEND, 1},
        {"on battery", PBT_APMPOWERSTATUSCHANGE, 0},
    };
    for (const auto& e : events)
    {
        jumps = 0;
        SendMessageW(window, WM_POWERBROADCAST, e.event, 0);
        EXPECT_EQ(jumps, e.told) << e.what;
    }
}

TEST(WindowsSingleInstance, SecondStartOnTheSameFileAsksTheFirst)
{
    TempDir dir;
    const wxString ini = dir.File("tavrin.ini");
    SingleInstance first;
    ASSERT_EQ(first.Claim(ini), SingleInstance::Role::First);
    int asked = 0;
    first.OnRequest([&asked] { ++asked; });
    EXPECT_FALSE(first.TakeRequests()) << "nobody asked yet";

    // The same file however it is spelt: other case, dots, a relative path, before and after
    // it exists.
    const wxString cwd = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(dir.Path()));
    const wxString spellings[] = {ini, ini.Upper(), dir.Path() + "\\.\\TAVRIN.INI", "tavrin.ini"};
    for (int round = 0; round < 2; ++round)
    {
        for (const wxString& other : spellings)
        {
            SingleInstance second;
            EXPECT_EQ(second.Claim(other), SingleInstance::Role::Second) << other;
            EXPECT_TRUE(first.TakeRequests()) << other;
            EXPECT_FALSE(first.TakeRequests()) << "each request counts once";
        }
        WriteBytes(ini, "[clock]\r\n");
    }
    EXPECT_EQ(asked, 8);
    wxSetWorkingDirectory(cwd);
}

TEST(WindowsSingleInstance, OtherFoldersRunSideBySideAndAnEndedClockLeavesNothing)
{
    TempDir a, b;
    {
        SingleInstance first, other;
        EXPECT_EQ(first.Claim(a.File("tavrin.ini")), SingleInstance::Role::First);
        EXPECT_EQ(other.Claim(b.File("tavrin.ini")), SingleInstance::Role::First);
        EXPECT_FALSE(first.TakeRequests());
    }
    SingleInstance next;
    EXPECT_EQ(next.Claim(a.File("tavrin.ini")), SingleInstance::Role::First);
}

} // anonymous namespace
