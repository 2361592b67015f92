#include "settings.h"
#include "test_support.h"

#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/sstream.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#ifndef __WINDOWS__
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{

struct PrecedenceCase
{
    const char* name;
    StartupSettings given; // as the command line left it
    const char* ini;       // nullptr: no file
    StartupSettings expected;
    const char* dropped; // nullptr: no zone dropped
};

StartupSettings Given(bool fullScreen, const char* zone = nullptr, const char* url = "")
{
    StartupSettings s;
    s.url = url;
    s.fullScreen = s.fullScreenGiven = fullScreen;
    if (zone)
    {
        s.timeZone = zone;
        s.timeZoneGiven = true;
    }
    return s;
}

StartupSettings Expect(const char* url, bool fs, bool fsGiven, const char* zone, bool zoneGiven, bool ab, bool abGiven)
{
    StartupSettings s;
    s.url = url;
    s.fullScreen = fs;
    s.fullScreenGiven = fsGiven;
    s.timeZone = zone;
    s.timeZoneGiven = zoneGiven;
    s.alarmButton = ab;
    s.alarmButtonGiven = abGiven;
    return s;
}

const PrecedenceCase kPrecedence[] = {
    {"NoFileNoArguments", Given(false), nullptr, Expect("", false, false, "", false, false, false), nullptr},
    {"EmptyFile", Given(false), "", Expect("", false, false, "", false, false, false), nullptr},
    {"FileDecidesEverything", Given(false),
     "[clock]\nurl=  pages/a.html \nfullscreen=1\nalarmbutton=1\ntimezone= America/Chicago \n",
     Expect("pages/a.html", true, true, "America/Chicago", true, true, true), nullptr},
    {"SwitchBeatsFileOff", Given(true), "[clock]\nfullscreen=0\n", Expect("", true, true, "", false, false, false),
     nullptr},
    {"FullscreenTrueWordIsOff", Given(false), "[clock]\nfullscreen=true\n",
     Expect("", false, true, "", false, false, false), nullptr},
    {"FullscreenEmptyIsOff", Given(false), "[clock]\nfullscreen=\n", Expect("", false, true, "", false, false, false),
     nullptr},
    {"FullscreenOtherIntegerIsOn", Given(false), "[clock]\nfullscreen=7\n",
     Expect("", true, true, "", false, false, false), nullptr},
    {"BlankUrlIsMissing", Given(false), "[clock]\nurl=   \n", Expect("", false, false, "", false, false, false),
     nullptr},
    {"CommandLineUrlWins", Given(false, nullptr, "mine.html"), "[clock]\nurl=theirs.html\n",
     Expect("mine.html", false, false, "", false, false, false), nullptr},
    {"CommandLineZoneWins", Given(false, "Europe/Paris"), "[clock]\ntimezone=Asia/Tokyo\n",
     Expect("", false, false, "Europe/Paris", true, false, false), nullptr},
    {"InvalidCommandLineZoneDropsFileZoneToo", Given(false, "Bad Zone"), "[clock]\ntimezone=Asia/Tokyo\n",
     Expect("", false, false, "", true, false, false), "Bad Zone"},
    {"InvalidFileZoneDroppedStripped", Given(false), "[clock]\ntimezone=  Europe/Par.is  \n",
     Expect("", false, false, "", true, false, false), "Europe/Par.is"},
    {"EmptyZoneNoWarning", Given(false), "[clock]\ntimezone=\n", Expect("", false, false, "", true, false, false),
     nullptr},
    {"EntriesOutsideClockIgnored", Given(false), "fullscreen=1\n[other]\ntimezone=Asia/Tokyo\n",
     Expect("", false, false, "", false, false, false), nullptr},
};

class Precedence : public testing::TestWithParam<PrecedenceCase>
{
};

TEST_P(Precedence, MergesCommandLineThenFile)
{
    const PrecedenceCase& c = GetParam();
    TempDir dir;
    if (c.ini)
        WriteBytes(GetSettingsPath(), c.ini);
    LogCapture log;

    StartupSettings s = c.given;
    const std::optional<wxString> dropped = MergeSettingsFile(GetSettingsPath(), s);

    EXPECT_EQ(s.url, c.expected.url);
    EXPECT_EQ(s.fullScreen, c.expected.fullScreen);
    EXPECT_EQ(s.fullScreenGiven, c.expected.fullScreenGiven);
    EXPECT_EQ(s.timeZone, c.expected.timeZone);
    EXPECT_EQ(s.timeZoneGiven, c.expected.timeZoneGiven);
    EXPECT_EQ(s.alarmButton, c.expected.alarmButton);
    EXPECT_EQ(s.alarmButtonGiven, c.expected.alarmButtonGiven);
    EXPECT_EQ(dropped.value_or("<none>"), wxString(c.dropped ? c.dropped : "<none>"));
    // Reading never writes.
    EXPECT_EQ(wxFileName::Exists(GetSettingsPath()), c.ini != nullptr);
}

INSTANTIATE_TEST_SUITE_P(Settings, Precedence, testing::ValuesIn(kPrecedence),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeZoneRule, Cases)
{
    const struct
    {
        wxString zone;
        bool valid;
    } cases[] = {
        {"", true},
        {"America/Chicago", true},
        {"America/Argentina/Buenos_Aires", true},
        {"Etc/GMT+5", true},
        {"Etc/GMT-14", true},
        {wxString('a', 64), true},
        {wxString('a', 65), false},
        {"Europe/Paris ", false},
        {" Europe/Paris", false},
        {"Bad Zone", false},
        {"Europe/Par.is", false},
        {"a&b", false},
        {"a?b", false},
        {"a#b", false},
        {"a=b", false},
        {"a\tb", false},
        {wxString::FromUTF8("Europe/Zürich"), true},
        {wxString::FromUTF8("Азия/Омск"), true},
        {wxString::FromUTF8("a\xe2\x80\x94"
                            "b"),
         false}, // an em dash is no letter
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidTimeZone(c.zone), c.valid) << c.zone;
}

TEST(ReadAlarms, AbsentEmptyAndHandWritten)
{
    TempDir dir;
    EXPECT_EQ(ReadAlarms(), "[]"); // no file

    WriteBytes(GetSettingsPath(), "[clock]\ntimezone=Europe/Paris\n");
    EXPECT_EQ(ReadAlarms(), "[]"); // no entry

    WriteBytes(GetSettingsPath(), "[alarms]\nlist=\n");
    EXPECT_EQ(ReadAlarms(), ""); // present and empty

    WriteBytes(GetSettingsPath(), "[alarms]\nlist=not a list at all\n");
    EXPECT_EQ(ReadAlarms(), "not a list at all");
}

TEST(ReadAlarms, RoundTripsEveryKindOfText)
{
    TempDir dir;
    LogCapture log;
    const wxString lists[] = {
        "[]",
        R"([{"label":"$HOME ${X} %PATH% $ and $$"}])",
        R"([{"label":"quotes \" ' and \\ backslashes"}])",
        "[  leading and trailing blanks  ]  ",
        wxString::FromUTF8("[\"tab\there\", \"newline\nthere\", \"cr\rthere\", \"ünï©ødé 😀\"]"),
        "[;not a comment # nor this]",
        "[ends with a backslash\\",
    };
    wxSetEnv("X", "expanded");
    for (const wxString& list : lists)
    {
        SaveAlarms(list);
        EXPECT_EQ(ReadAlarms(), list);
    }
    EXPECT_TRUE(log.messages.empty());
}

TEST(Save, IntoNoFileCreatesOnlyThatEntry)
{
    TempDir dir;
    SaveTimeZone("Europe/Paris");
    EXPECT_EQ(ReadBytes(GetSettingsPath()), "[clock]\ntimezone=Europe/Paris\n");

    TempDir other;
    SaveAlarms("[]");
    EXPECT_EQ(ReadBytes(GetSettingsPath()), "[alarms]\nlist=[]\n");
}

TEST(Save, EmptyZoneReadsBackAsNoneWithoutWarning)
{
    TempDir dir;
    SaveTimeZone("");
    StartupSettings s;
    EXPECT_FALSE(MergeSettingsFile(GetSettingsPath(), s).has_value());
    EXPECT_TRUE(s.timeZoneGiven);
    EXPECT_EQ(s.timeZone, "");
}

TEST(Save, KeepsHandWrittenEntriesAndCommentsByteForByte)
{
    TempDir dir;
    const std::string before = "# my clock\n"
                               "[clock]\n"
                               "url=pages/clock.html\n"
                               "; a comment in the group\n"
                               "fullscreen=1\n"
                               "alarmbutton=0\n"
                               "timezone=Asia/Tokyo\n"
                               "\n"
                               "[alarms]\n"
                               "list=[1]\n"
                               "[extra]\n"
                               "key=value with $HOME\n";
    WriteBytes(GetSettingsPath(), before);

    SaveAlarms("[2]");
    std::string expected = before;
    expected.replace(expected.find("list=[1]"), 8, "list=[2]");
    EXPECT_EQ(ReadBytes(GetSettingsPath()), expected);

    SaveTimeZone("Etc/GMT+5");
    expected.replace(expected.find("timezone=Asia/Tokyo"), 19, "timezone=Etc/GMT+5");
    EXPECT_EQ(ReadBytes(GetSettingsPath()), expected);
}

#ifndef __WINDOWS__
// POSIX modes and links; the Windows save has its own tests.
TEST(Save, KeepsPermissionsAndSymbolicLinks)
{
    TempDir dir;
    const wxString target = dir.File("real.ini");
    WriteBytes(target, "[clock]\nurl=x\n");
    chmod(target.fn_str(), 0640);
    ASSERT_EQ(symlink("real.ini", GetSettingsPath().fn_str()), 0);

    SaveTimeZone("Europe/Paris");

    struct stat st;
    ASSERT_EQ(lstat(GetSettingsPath().fn_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(target.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(target), "[clock]\nurl=x\ntimezone=Europe/Paris\n");
}
#endif

TEST(Save, FailedRenameKeepsTheOldFileWhole)
{
    TempDir dir;
    // A folder in the way of the rename: the save must fail cleanly.
    wxFileName::Mkdir(GetSettingsPath());
    WriteBytes(dir.File("tavrin.ini/inside"), "precious");
    LogCapture log;

    SaveAlarms("[]");

    EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the alarms in " + GetSettingsPath()));
    EXPECT_EQ(ReadBytes(dir.File("tavrin.ini/inside")), "precious");
    wxArrayString left; // no temporary file beside the folder
    wxDir::GetAllFiles(dir.Path(), &left, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(left.size(), 0u);
}

TEST(Save, FolderThatCannotBeMade)
{
    TempDir dir;
    WriteBytes(dir.File("file"), "x");
    SetExeDirForTesting(dir.File("file/sub"));
    LogCapture log;

    SaveTimeZone("Europe/Paris");
    SaveAlarms("[]");

    EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the time zone: cannot make " + dir.File("file/sub")));
    EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the alarms: cannot make " + dir.File("file/sub")));
    EXPECT_EQ(ReadBytes(dir.File("file")), "x");
}

TEST(Save, MakesMissingFolders)
{
    TempDir dir;
    SetExeDirForTesting(dir.File("a/b"));
    SaveTimeZone("UTC");
    EXPECT_EQ(ReadBytes(dir.File("a/b/tavrin.ini")), "[clock]\ntimezone=UTC\n");
}

#ifndef __WINDOWS__
TEST(Save, ReadOnlyFolderKeepsTheFile)
{
    TempDir dir;
    const std::string before = "[clock]\ntimezone=Asia/Tokyo\n";
    WriteBytes(GetSettingsPath(), before);
    chmod(GetSettingsPath().fn_str(), 0644);
    chmod(dir.Path().fn_str(), 0755);

    // Root writes anywhere, so the save runs as an unprivileged user in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        if (geteuid() != 0)
            chmod(dir.Path().fn_str(), 0555);
        LogCapture log;
        SaveTimeZone("Europe/Paris");
        _exit(log.Has(wxLOG_Warning, "Cannot save the time zone in " + GetSettingsPath()) ? 0 : 4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(dir.Path().fn_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(GetSettingsPath()), before);
    wxArrayString left;
    wxDir::GetAllFiles(dir.Path(), &left, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(left.size(), 1u);
}
#endif

} // anonymous namespace

namespace
{

TEST(Save, ListWithNulCharacterIsRefusedNotTruncated)
{
    TempDir dir;
    const std::string before = "[alarms]\nlist=[1]\n[clock]\ntimezone=UTC\n";
    WriteBytes(GetSettingsPath(), before);
    LogCapture log;

    SaveAlarms(wxString("[a\0b]", 5));

    EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the alarms in " + GetSettingsPath()));
    EXPECT_EQ(ReadBytes(GetSettingsPath()), before);
}

} // anonymous namespace

namespace
{

#ifndef __WINDOWS__
TEST(Save, ClearsTemporariesLeftByEarlierKills)
{
    TempDir dir;
    const wxString stale = dir.File(".tavrin.ini.abc123"), fresh = dir.File(".tavrin.ini.def456");
    const wxString other = dir.File(".tavrin.ini.keep-me-please");
    WriteBytes(stale, "old");
    WriteBytes(fresh, "new");
    WriteBytes(other, "x");
    const wxDateTime hourAgo = wxDateTime::Now() - wxTimeSpan::Hour();
    wxFileName(stale).SetTimes(&hourAgo, &hourAgo, nullptr);
    wxFileName(other).SetTimes(&hourAgo, &hourAgo, nullptr);

    SaveTimeZone("UTC");

    EXPECT_FALSE(wxFileName::Exists(stale));
    EXPECT_TRUE(wxFileName::Exists(fresh)); // another instance may be saving right now
    EXPECT_TRUE(wxFileName::Exists(other));
}
#endif

} // anonymous namespace
