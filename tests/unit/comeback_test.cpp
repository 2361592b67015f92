/*
 * Checks when a clock that has ended, or may end, is started again for its next ring, and how that
 * moment is handed to systemd or to the Windows Task Scheduler. ComebackStart picks the instant,
 * and ComebackRecheck says when a running clock must ask again. The builders turn a path and an
 * instant into unit or task text, which the tests search for exact pieces without installing
 * anything. The last test covers the stored on/off choice, in a settings file inside a TempDir.
 */
#include "comeback.h"
#include "settings.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

constexpr int64_t kNow = 1799045040000; // 2027-01-04 06:44:00 UTC
constexpr int64_t kMinute = 60 * 1000;

TEST(Comeback, StartsBeforeTheRingAndNeverPullsARunningClockForward)
{
    // The start is one minute before the ring if that lies more than kComebackGuardMs ahead for a
    // running clock, or more than kComebackSoonestMs for one that has ended. The cases with + 1
    // sit just past those bounds: at wake = now + kMinute + kComebackGuardMs + 1 the start is wake
    // - kMinute, and one millisecond less moves it to wake + kComebackAfterRingMs.
    const struct
    {
        std::optional<int64_t> wake;
        bool running;
        std::optional<int64_t> start;
    } cases[] = {
        {std::nullopt, true, std::nullopt},
        {std::nullopt, false, std::nullopt},
        // What rang already, or rings now, needs no start.
        {kNow, false, std::nullopt},
        {kNow - 1, true, std::nullopt},
        // Far enough: a minute before, running or not.
        {kNow + 60 * kMinute, true, kNow + 59 * kMinute},
        {kNow + 60 * kMinute, false, kNow + 59 * kMinute},
        {kNow + kMinute + kComebackGuardMs + 1, true, kNow + kComebackGuardMs + 1},
        // Running and that near: just after the ring began, so the running clock is left alone
        // and a clock killed meanwhile still rings late.
        {kNow + kMinute + kComebackGuardMs, true, kNow + kMinute + kComebackGuardMs + kComebackAfterRingMs},
        {kNow + 20 * 1000, true, kNow + 20 * 1000 + kComebackAfterRingMs},
        // Ended that near: as soon as the system can still make it.
        {kNow + 30 * 1000, false, kNow + kComebackSoonestMs},
        {kNow + 1000, false, kNow + kComebackSoonestMs},
        {kNow + kMinute + kComebackSoonestMs + 1, false, kNow + kComebackSoonestMs + 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComebackStart(c.wake, kNow, c.running), c.start)
            << (c.wake ? *c.wake - kNow : -1) << " ms ahead, running " << c.running;
}

TEST(Comeback, TheRunningPlanIsLookedAtAgainWhenItChanges)
{
    const int64_t wake = kNow + 60 * kMinute;
    const std::optional<int64_t> recheck = ComebackRecheck(wake, kNow);
    ASSERT_TRUE(recheck);
    // At this instant exactly kMinute + kComebackGuardMs remain, the first distance that no longer
    // counts as far enough. One millisecond earlier ComebackStart still answers wake - kMinute;
    // here it answers the start after the ring.
    EXPECT_EQ(*recheck, wake - kMinute - kComebackGuardMs);
    EXPECT_EQ(ComebackStart(wake, *recheck - 1, true), wake - kMinute);
    EXPECT_EQ(ComebackStart(wake, *recheck, true), wake + kComebackAfterRingMs);
    // The recheck instant asks for no further recheck, or a caller that comes back on time would
    // be handed the same instant again and again.
    EXPECT_EQ(ComebackRecheck(wake, *recheck), std::nullopt);
    EXPECT_EQ(ComebackRecheck(std::nullopt, kNow), std::nullopt);
}

TEST(Comeback, CalendarAndTaskTimesInUtc)
{
    // Milliseconds are cut, not rounded: kNow + 999 still gives second 00. The other instants try
    // a leap day, the first of March in the leap year 2000, the epoch and the last millisecond of
    // year 9999.
    const struct
    {
        int64_t instant;
        const char* calendar;
        const char* task;
    } cases[] = {
        {kNow, "2027-01-04 06:44:00 UTC", "2027-01-04T06:44:00+00:00"},
        {kNow + 999, "2027-01-04 06:44:00 UTC", "2027-01-04T06:44:00+00:00"},
        {1835481599000, "2028-02-29 23:59:59 UTC", "2028-02-29T23:59:59+00:00"},
        {951868800000, "2000-03-01 00:00:00 UTC", "2000-03-01T00:00:00+00:00"},
        {0, "1970-01-01 00:00:00 UTC", "1970-01-01T00:00:00+00:00"},
        {253402300799999, "9999-12-31 23:59:59 UTC", "9999-12-31T23:59:59+00:00"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SystemdCalendar(c.instant), c.calendar) << c.instant;
        EXPECT_EQ(TaskSchedulerTime(c.instant), c.task) << c.instant;
    }
}

TEST(Comeback, PathsEscapedAsSystemdEscapesThem)
{
    // As systemd-escape --path gives them.
    const struct
    {
        // A slash becomes "-", so a real "-" has to become \x2d to keep different paths apart. A
        // dot is escaped at the very start of the result but not after a later slash, and a
        // character such as ü is escaped byte by byte.
        const char* path;
        const char* escaped;
    } cases[] = {
        {"/home/ann/my-clock/.x/tavrin.ini", "home-ann-my\\x2dclock-.x-tavrin.ini"},
        {"/a//b/./c/", "a-b-c"},
        {"/", "-"},
        {"/home/\xc3\xbc \xc3\xb1/t.ini", "home-\\xc3\\xbc\\x20\\xc3\\xb1-t.ini"},
        {"/.hidden/tavrin.ini", "\\x2ehidden-tavrin.ini"},
        {"/a\\b/$x%y/t.ini", "a\\x5cb-\\x24x\\x25y-t.ini"},
        {"/a\nb/'\"`;|&/t.ini", "a\\x0ab-\\x27\\x22\\x60\\x3b\\x7c\\x26-t.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemdEscapePath(wxString::FromUTF8(c.path)), c.escaped) << c.path;
    EXPECT_EQ(ComebackUnitName("/opt/tavrin/tavrin.ini"), "tavrin-opt-tavrin-tavrin.ini");
}

TEST(Comeback, ALongPathGivesAUnitNameWithinSystemdsLimitOfItsOwn)
{
    // Each "-" grows to four characters, so the escaped folder alone is over 320 long and a cut
    // near the limit of 255 falls among the escapes. The two paths differ only after that point.
    const wxString folder = "/home/" + wxString('x', 200) + "/" + wxString('-', 30);
    const wxString a = ComebackUnitName(folder + "/a/tavrin.ini");
    const wxString b = ComebackUnitName(folder + "/b/tavrin.ini");
    EXPECT_LE((a + ".service").length(), 255u);
    // Cutting alone would give both paths the same name, and one clock would overwrite the other's
    // unit. The name must also come out the same on every call, or an installed unit could not be
    // found again.
    EXPECT_NE(a, b);
    EXPECT_EQ(a, ComebackUnitName(folder + "/a/tavrin.ini"));
    EXPECT_TRUE(a.StartsWith("tavrin-home-xxx")) << a;
    // A cut never leaves half an escape behind: each backslash starts a whole \xHH.
    for (size_t i = a.find('\\'); i != wxString::npos; i = a.find('\\', i + 1))
        EXPECT_TRUE(i + 3 < a.length() && a[i + 1] == 'x') << a;
}

TEST(Comeback, TheServiceStartsThePathAsItIsWhateverItHolds)
{
    const wxString unit = ComebackServiceUnit("/opt/my clock/tavrin", {{"DISPLAY", ":1"}, {"LANG", "de_DE.UTF-8"}});
    // The line breaks around the search text make it match a whole line, so nothing can stand
    // before or after the setting.
    EXPECT_NE(unit.Find("\nExecStart=:\"/opt/my clock/tavrin\"\n"), wxNOT_FOUND) << unit;
    EXPECT_NE(unit.Find("\nEnvironment=\"DISPLAY=:1\"\n"), wxNOT_FOUND) << unit;
    EXPECT_NE(unit.Find("\nEnvironment=\"LANG=de_DE.UTF-8\"\n"), wxNOT_FOUND) << unit;
    // By default systemd ends all processes of a unit when it stops; this setting limits that to
    // the main process.
    EXPECT_NE(unit.Find("\nKillMode=process\n"), wxNOT_FOUND) << unit;

    // Quotes and backslashes escaped, specifiers doubled; "$" stays, the ":" keeps it unexpanded.
    EXPECT_NE(ComebackServiceUnit("/a/%h/$HOME/t", {}).Find("\nExecStart=:\"/a/%%h/$HOME/t\"\n"), wxNOT_FOUND);
    // systemd refuses to start a program by such a path: env starts it.
    EXPECT_NE(ComebackServiceUnit("/a\"b\\c/t", {}).Find("\nExecStart=:/usr/bin/env \"/a\\\"b\\\\c/t\"\n"),
              wxNOT_FOUND);
    EXPECT_NE(ComebackServiceUnit("/t", {{"TZ", "a%b\"c"}}).Find("\nEnvironment=\"TZ=a%%b\\\"c\"\n"), wxNOT_FOUND);
    // A line break would end the line and start a setting of its own: nothing is written.
    EXPECT_EQ(ComebackServiceUnit("/a\nExecStartPre=/bin/evil/t", {}), "");
    EXPECT_EQ(ComebackServiceUnit("", {}), "");
    // A variable that cannot be written is left out by itself and the unit is still made, unlike a
    // bad path. A name holding "=" would be read back as another variable: A with the value B=c.
    const wxString dropped = ComebackServiceUnit("/t", {{"LANG", "x\ny"}, {"A=B", "c"}, {"TZ", "UTC"}});
    EXPECT_EQ(dropped.Find("LANG"), wxNOT_FOUND) << dropped;
    EXPECT_EQ(dropped.Find("A=B"), wxNOT_FOUND) << dropped;
    EXPECT_NE(dropped.Find("Environment=\"TZ=UTC\""), wxNOT_FOUND) << dropped;
}

TEST(Comeback, TheTimerFiresOnceAtItsSecond)
{
    const wxString timer = ComebackTimerUnit(kNow);
    // The timer's default accuracy is a minute, as long as the whole lead before the ring, hence
    // the one second.
    EXPECT_NE(timer.Find("\n[Timer]\nOnCalendar=2027-01-04 06:44:00 UTC\nAccuracySec=1s\n"), wxNOT_FOUND) << timer;
    EXPECT_NE(timer.Find("\nWantedBy=timers.target\n"), wxNOT_FOUND) << timer;
    // With Persistent set, systemd would make up for a missed time by starting the clock at the
    // next chance.
    EXPECT_EQ(timer.Find("Persistent"), wxNOT_FOUND);
}

TEST(Comeback, TheTaskStartsTheEscapedPathAtItsTimeAndWakesTheComputer)
{
    const wxString xml = ComebackTaskXml("C:\\R&D <x>\\it's \"here\"\\tavrin.exe", kNow);
    EXPECT_NE(xml.Find("<Command>C:\\R&amp;D &lt;x&gt;\\it&apos;s &quot;here&quot;\\tavrin.exe</Command>"), wxNOT_FOUND)
        << xml;
    EXPECT_NE(xml.Find("<StartBoundary>2027-01-04T06:44:00+00:00</StartBoundary>"), wxNOT_FOUND) << xml;
    EXPECT_NE(xml.Find("<WakeToRun>true</WakeToRun>"), wxNOT_FOUND);
    EXPECT_NE(xml.Find("<LogonType>InteractiveToken</LogonType>"), wxNOT_FOUND);
    // Windows paths ignore case, so two spellings of one settings file must lead to the same task.
    EXPECT_EQ(ComebackTaskName("C:\\Tavrin\\tavrin.ini"), ComebackTaskName("c:\\tavrin\\TAVRIN.INI"));
    EXPECT_NE(ComebackTaskName("C:\\Tavrin\\tavrin.ini"), ComebackTaskName("C:\\Tavrin2\\tavrin.ini"));
}

TEST(Comeback, TheChoiceIsOnUnlessStoredOffAndItsSaveKeepsTheRest)
{
    TempDir dir;
    EXPECT_TRUE(ReadStartClockForAlarms()); // no file
    const struct
    {
        const char* file;
        bool on;
    } cases[] = {
        {"[alarms]\nlist=[]\n", true},      {"[alarms]\nstartclock=0\n", false}, {"[alarms]\nstartclock=1\n", true},
        {"[alarms]\nstartclock=\n", false}, {"[clock]\nstartclock=0\n", true},
    };
    for (const auto& c : cases)
    {
        WriteBytes(GetSettingsPath(), c.file);
        EXPECT_EQ(ReadStartClockForAlarms(), c.on) << c.file;
    }
    // The new key goes to the end of its section, and the comment, the other section and the
    // alarms list stay byte for byte.
    WriteBytes(GetSettingsPath(), "; mine\n[clock]\nfullscreen=1\n[alarms]\nlist=[1]\n");
    SaveStartClockForAlarms(false);
    EXPECT_EQ(ReadBytes(GetSettingsPath()), "; mine\n[clock]\nfullscreen=1\n[alarms]\nlist=[1]\nstartclock=0\n");
    EXPECT_FALSE(ReadStartClockForAlarms());
    SaveStartClockForAlarms(true);
    EXPECT_TRUE(ReadStartClockForAlarms());
    EXPECT_EQ(ReadAlarms(), "[1]");
}

} // anonymous namespace
