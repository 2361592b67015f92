/*
 * Checks how clock settings are merged, validated, read and saved in an ini file, by calling the
 * settings functions on files in temporary folders. A test that touches a file makes its TempDir
 * first and counts on GetSettingsPath() naming tavrin.ini in that folder, until
 * SetExeDirForTesting points elsewhere. Saves are judged by the exact bytes on disk as well as by
 * reading back, because a readable result can still have damaged a neighbouring line. Refused
 * saves must log a warning and leave the old content. Tests that need another user's rights do the
 * save in a forked child, which reports through its exit status.
 */
#include "settings.h"
#include "settings_text.h"
#include "test_support.h"

#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/sstream.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <functional>

#ifndef __WINDOWS__
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{

// One row of the merge table: a copy of given is merged with the ini text, then compared field by
// field with expected. A null ini means no file is written, while "" writes an empty one, so both
// starts are covered.
struct PrecedenceCase
{
    const char* name;
    StartupSettings given; // as the command line left it
    const char* ini;       // nullptr: no file
    StartupSettings expected;
    const char* dropped; // nullptr: no zone dropped
};

// Builds the state left by the command line. The switch can only turn full screen on, so one bool
// sets both the value and its Given flag; false means the switch was absent, not that it was off.
StartupSettings Given(bool fullScreen, const char* zone = nullptr, const char* url = "")
{
    StartupSettings s;
    s.url = url;
    s.fullScreen = s.fullScreenGiven = fullScreen;
    // The test is on the pointer, so a null zone leaves timeZoneGiven as it was, while an invalid
    // text such as "Bad Zone" still counts as given.
    if (zone)
    {
        s.timeZone = zone;
        s.timeZoneGiven = true;
    }
    return s;
}

// Spells out the seven compared fields. Values and Given flags are separate arguments because they
// can differ: fullscreen=true in the file gives fs false with fsGiven true, an entry that was
// present but reads as off.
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

// The command line wins over the file for each setting, and a zone that was given blocks the
// file's zone even when it is invalid: "Bad Zone" against timezone=Asia/Tokyo ends with an empty
// zone, timeZoneGiven true and "Bad Zone" returned as dropped. Full screen is on for a nonzero
// integer, so 7 is on while "true" and an empty value are off. A url of blanks counts as missing.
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

    // MergeSettingsFile changes its argument in place, and the parameter is const and shared, so
    // the merge works on a copy.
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

// Each row's name becomes part of the test's name. GoogleTest accepts only letters, digits and
// underscores there and wants no duplicates, so new rows need names without blanks.
INSTANTIATE_TEST_SUITE_P(Settings, Precedence, testing::ValuesIn(kPrecedence),
                         [](const auto& info) { return std::string(info.param.name); });

// The rule neither trims nor repairs: a blank at either end makes a zone invalid, so callers must
// strip first. Empty is valid and means no zone. The length limit is tested on both sides, with 64
// letters accepted and 65 refused, and letters beyond ASCII pass while an em dash does not.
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
    // The loop uses EXPECT and prints the zone, so one wrong case does not hide the ones after it.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidTimeZone(c.zone), c.valid) << c.zone;
}

// A missing file or entry yields the default "[]", but an entry that is present is returned as it
// stands, even when empty or not a list. Callers therefore cannot assume that the text parses.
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

// Each text must come back unchanged although it holds characters that mean something to a config
// file: dollar and percent signs, quotes, backslashes, outer blanks, line breaks, and comment
// signs.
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
    // With X set, a reader that expands variables would turn ${X} into "expanded" and fail the
    // comparison. Left unset, X might stay as written and hide the expansion.
    wxSetEnv("X", "expanded");
    // The saves go to the same file, so the first creates the entry and the later ones replace a
    // value that may itself contain escapes.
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

    // The newer TempDir takes over GetSettingsPath(), so the alarms go into a fresh file and the
    // zone saved above must not appear in it.
    TempDir other;
    SaveAlarms("[]");
    EXPECT_EQ(ReadBytes(GetSettingsPath()), "[alarms]\nlist=[]\n");
}

// Saving an empty zone is a choice in its own right: it reads back with timeZoneGiven true and
// nothing dropped, unlike a file that has no timezone entry.
TEST(Save, EmptyZoneReadsBackAsNoneWithoutWarning)
{
    TempDir dir;
    SaveTimeZone("");
    StartupSettings s;
    EXPECT_FALSE(MergeSettingsFile(GetSettingsPath(), s).has_value());
    EXPECT_TRUE(s.timeZoneGiven);
    EXPECT_EQ(s.timeZone, "");
}

// The expected bytes are made by editing the original text, so comments, blank lines, other groups
// and the unexpanded $HOME have to survive both saves.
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
    // 8 is the length of "list=[1]". The later replacement uses 19, the length of
    // "timezone=Asia/Tokyo", and edits the same string, so the second save must also keep the
    // result of the first.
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
    // The mode is set explicitly so that the test does not depend on the umask of whoever runs it.
    chmod(target.fn_str(), 0640);
    // A relative link is resolved from the folder it lies in, so this points at the file just
    // written beside it.
    ASSERT_EQ(symlink("real.ini", GetSettingsPath().fn_str()), 0);

    SaveTimeZone("Europe/Paris");

    // lstat looks at the link itself and stat at the file behind it. Putting a new file over the
    // link would fail the first check, and losing the mode would fail the second.
    struct stat st;
    ASSERT_EQ(lstat(GetSettingsPath().fn_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(target.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(target), "[clock]\nurl=x\ntimezone=Europe/Paris\n");
}
#endif

#ifndef __WINDOWS__
// Links resolved on the disk, as the kernel does when the file is opened: ".." in a link's target
// is the parent of the folder the link really lies in, not of the one named on the way.
TEST(Save, WritesTheFileThatIsRead)
{
    TempDir dir;
    for (const char* folder : {"app", "home", "dotfiles", "dotfiles/config", "dotfiles/tavrin"})
        ASSERT_TRUE(wxFileName::Mkdir(dir.File(folder)));
    // The chain runs from app/tavrin.ini through the folder link home/.config to
    // dotfiles/config/tavrin.ini, whose "../tavrin" starts from dotfiles/config and so ends in
    // dotfiles/tavrin. Shortening the path as text would take it from home/.config and end in
    // home/tavrin, which is why that folder must not appear.
    ASSERT_EQ(symlink("../home/.config/tavrin.ini", dir.File("app/tavrin.ini").fn_str()), 0);
    ASSERT_EQ(symlink("../dotfiles/config", dir.File("home/.config").fn_str()), 0);
    ASSERT_EQ(symlink("../tavrin/tavrin.ini", dir.File("dotfiles/config/tavrin.ini").fn_str()), 0);
    const wxString real = dir.File("dotfiles/tavrin/tavrin.ini");
    SetExeDirForTesting(dir.File("app"));

    // Not there yet: the first save makes it where a read will look for it.
    SaveAlarms("[1]");
    EXPECT_EQ(ReadBytes(real), "[alarms]\nlist=[1]\n");
    EXPECT_EQ(ReadAlarms(), "[1]");
    SaveAlarms("[2]");
    EXPECT_EQ(ReadAlarms(), "[2]");
    EXPECT_EQ(ReadBytes(real), "[alarms]\nlist=[2]\n");
    EXPECT_FALSE(wxFileName::Exists(dir.File("home/tavrin"))) << "a file beside the link's name";
    struct stat st;
    for (const char* link : {"app/tavrin.ini", "home/.config", "dotfiles/config/tavrin.ini"})
        EXPECT_TRUE(lstat(dir.File(link).fn_str(), &st) == 0 && S_ISLNK(st.st_mode)) << link;
    // The resolved path must be the same whether the start is the settings path or a spelling with
    // ".." in it.
    EXPECT_EQ(RealSettingsPath(GetSettingsPath()), real);
    EXPECT_EQ(RealSettingsPath(dir.File("app/../home/.config/tavrin.ini")), real);
}

// A save puts a new file in place of the old one. Where that would undo what the file's owner
// set, the file is left as it is and the user is told, as on Windows for a read-only file.
TEST(Save, NeverReplacesAFileItMayNotChange)
{
    const std::string before = "[alarms]\nlist=[1]\n";
    // A rename needs write permission on the folder, not on the file, so it would succeed in these
    // cases: it would bypass the read-only mode, split a hard link into two different files, or
    // hand another user's file to the saver. The save has to look for these conditions itself.
    const struct
    {
        const char* name;
        std::function<bool(const TempDir&)> make;
    } cases[] = {
        {"read-only", [](const TempDir&) { return chmod(GetSettingsPath().fn_str(), 0444) == 0; }},
        {"another name in another folder",
         [](const TempDir& dir)
         {
             return wxFileName::Mkdir(dir.File("other")) &&
                    link(GetSettingsPath().fn_str(), dir.File("other/tavrin.ini").fn_str()) == 0;
         }},
        {"another user's", [](const TempDir&) { return chown(GetSettingsPath().fn_str(), 65534, 65534) == 0; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteBytes(GetSettingsPath(), before);
        chmod(GetSettingsPath().fn_str(), 0644);
        // Only root can give a file away, so an ordinary user skips that case. For root a failed
        // setup is a real error and must not pass as a skip.
        if (!c.make(dir))
        {
            ASSERT_NE(geteuid(), 0u) << "cannot set the case up";
            continue; // giving a file away takes root
        }
        struct stat was;
        ASSERT_EQ(stat(GetSettingsPath().fn_str(), &was), 0);
        // Made inside the loop, so a warning logged for an earlier case cannot satisfy this one.
        LogCapture log;

        SaveAlarms("[2]");

        EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the alarms in " + GetSettingsPath()));
        EXPECT_EQ(ReadBytes(GetSettingsPath()), before);
        struct stat now;
        ASSERT_EQ(stat(GetSettingsPath().fn_str(), &now), 0);
        // Equal bytes do not prove that the file was left alone. A replacement would have another
        // inode number, so that is compared too, along with the owner and the link count.
        EXPECT_EQ(now.st_ino, was.st_ino);
        EXPECT_EQ(now.st_uid, was.st_uid);
        EXPECT_EQ(now.st_nlink, was.st_nlink);
        wxArrayString left;
        // Hidden files are included because temporaries have names that begin with a dot. Without
        // wxDIR_DIRS the search does not go into subfolders, so other/tavrin.ini is not counted
        // and the settings file is the single entry.
        wxDir::GetAllFiles(dir.Path(), &left, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
        EXPECT_EQ(left.size(), 1u) << "no temporary file";
    }
}
#endif

TEST(Save, FailedRenameKeepsTheOldFileWhole)
{
    TempDir dir;
    // A folder in the way of the rename: the save must fail cleanly.
    wxFileName::Mkdir(GetSettingsPath());
    // The file inside makes the folder non-empty, and its content shows afterwards that the failed
    // save removed nothing.
    WriteBytes(dir.File("tavrin.ini/inside"), "precious");
    LogCapture log;

    SaveAlarms("[]");

    EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the alarms in " + GetSettingsPath()));
    EXPECT_EQ(ReadBytes(dir.File("tavrin.ini/inside")), "precious");
    wxArrayString left; // no temporary file beside the folder
    // The search lists files of the top folder only, so neither the folder tavrin.ini nor the file
    // within it counts, and the right number is 0.
    wxDir::GetAllFiles(dir.Path(), &left, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(left.size(), 0u);
}

TEST(Save, FolderThatCannotBeMade)
{
    TempDir dir;
    WriteBytes(dir.File("file"), "x");
    // "file" is a regular file, so no folder can be made below it, not even by root. The warning
    // then names the folder and not the settings file, and each save has to give its own.
    SetExeDirForTesting(dir.File("file/sub"));
    LogCapture log;

    SaveTimeZone("Europe/Paris");
    SaveAlarms("[]");

    EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the time zone: cannot make " + dir.File("file/sub")));
    EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the alarms: cannot make " + dir.File("file/sub")));
    EXPECT_EQ(ReadBytes(dir.File("file")), "x");
}

// Two levels are missing here, so creating just the last folder would not be enough.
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
    // Lets the unprivileged user enter the folder and read the file, but not create anything in it
    // when root owns it.
    chmod(dir.Path().fn_str(), 0755);

    // Root writes anywhere, so the save runs as an unprivileged user in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Exit status 3 means the rights could not be dropped, as distinct from a wrong
        // result.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        // Needed when the tests run as an ordinary user, who owns the folder and could otherwise
        // write to it. After a start as root this call fails harmlessly: user 65534 is not the
        // owner, and mode 0755 already keeps it from writing.
        if (geteuid() != 0)
            chmod(dir.Path().fn_str(), 0555);
        LogCapture log;
        SaveTimeZone("Europe/Paris");
        // _exit runs no destructors, so the child's copy of dir cannot clean up the folder that
        // the parent still checks.
        _exit(log.Has(wxLOG_Warning, "Cannot save the time zone in " + GetSettingsPath()) ? 0 : 4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Restores write access, which the child may have taken away and which removing the folder's
    // files requires.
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

    // The explicit length 5 keeps the NUL inside the string. Code that treats the text as a C
    // string would stop at it and store "[a", losing the rest of the list.
    SaveAlarms(wxString("[a\0b]", 5));

    EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the alarms in " + GetSettingsPath()));
    EXPECT_EQ(ReadBytes(GetSettingsPath()), before);
}

TEST(Save, TextTheFileCannotHoldIsRefused)
{
    // A page can post half of a surrogate pair; UTF-8 cannot write it, so a save would store
    // nothing (or something else) while the page believes its list is kept.
    // "[" and the high half of a pair, where wchar_t is 16 bits.
    const wxString lone = wxString::FromUTF8("[\xf0\x9f\x98\x80]").Left(2);
    // How half a pair arises depends on wchar_t. With 16 bits, Left(2) cuts the emoji in two; with
    // 32 bits it would keep the whole character, which is storable, so the last row builds the
    // half from its code value instead.
    const struct
    {
        wxString text;
        bool storable;
    } cases[] = {
        {"[]", true},
        {wxString::FromUTF8("[\"Caf\xc3\xa9 \xf0\x9f\x98\x80\"]"), true},
        {wxString("[a\0b]", 5), false},
        {wxString(L"[") + wxString(wchar_t(0xDC00)) + "]", false},
        {sizeof(wchar_t) == 2 ? lone + "]" : wxString(L"[") + wxString(wchar_t(0xD83D)) + "]", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanStoreText(c.text), c.storable) << c.text.utf8_str();

    TempDir dir;
    const std::string before = "[alarms]\nlist=[1]\n";
    WriteBytes(GetSettingsPath(), before);
    LogCapture log;
    // CanStoreText alone changes nothing on disk, so the refusal is also checked through a real
    // save, here with a low half that has no high half before it.
    SaveAlarms(wxString(L"[") + wxString(wchar_t(0xDC00)) + "]");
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
    // A leftover is removed only if both its name and its age fit. The first name fits and is made
    // an hour old, the second fits but is new, and the third is old but has a longer ending with
    // dashes.
    const wxString stale = dir.File(".tavrin.ini.abc123"), fresh = dir.File(".tavrin.ini.def456");
    const wxString other = dir.File(".tavrin.ini.keep-me-please");
    WriteBytes(stale, "old");
    WriteBytes(fresh, "new");
    WriteBytes(other, "x");
    const wxDateTime hourAgo = wxDateTime::Now() - wxTimeSpan::Hour();
    // The files were written a moment ago, so their times are moved back. The null argument leaves
    // the creation time alone.
    wxFileName(stale).SetTimes(&hourAgo, &hourAgo, nullptr);
    wxFileName(other).SetTimes(&hourAgo, &hourAgo, nullptr);

    SaveTimeZone("UTC");

    EXPECT_FALSE(wxFileName::Exists(stale));
    EXPECT_TRUE(wxFileName::Exists(fresh)); // another instance may be saving right now
    EXPECT_TRUE(wxFileName::Exists(other));
}
#endif

} // anonymous namespace

namespace
{

// Files that exist but cannot be read: nothing from them is used, and no save replaces them.
struct UnreadableCase
{
    const char* name;
    // A std::string and not a char pointer, since one case contains a NUL byte that must reach the
    // file.
    std::string bytes;
};

// Writes the FF FE mark, then each unit with its low byte first: U+231A becomes 1A 23. Units are
// not checked, which lets a test put a lone surrogate into a file.
std::string Utf16LE(const std::u16string& text)
{
    std::string out = "\xFF\xFE";
    for (const char16_t c : text)
    {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Valid in itself, with a url, a zone and a list. Most of the bad files append their defect to it,
// so a reader that kept what came before the defect would show up through these values.
const std::string kFullFile =
    "[clock]\nurl=pages/clock.html\ntimezone=Europe/Paris\n[alarms]\nlist=[{\"t\":\"06:30\"}]\n";

TEST(Unreadable, NothingIsReadAndNoSaveReplacesTheFile)
{
    // An invalid byte makes a file unreadable here because its mark declares UTF-8; without a
    // mark, kKeepBytes accepts Latin-1 bytes. The NUL row needs the length 4, for a semicolon, a
    // blank, the NUL and the line feed, or the literal would end early.
    const UnreadableCase cases[] = {
        {"UTF-8 mark, then an invalid byte", "\xEF\xBB\xBF" + kFullFile + "; caf\xE9\n"},
        {"UTF-16 mark, odd length", Utf16LE(u"[clock]\ntimezone=Europe/Paris\n") + "x"},
        {"UTF-16 mark, lone surrogate", Utf16LE(u"[clock]\ntimezone=Europe/Paris\n\xD800\n")},
        {"a NUL byte", kFullFile + std::string("; \0\n", 4)},
        {"larger than the limit", kFullFile + "; " + std::string(kMaxSettingsFileSize, 'x') + "\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteBytes(GetSettingsPath(), c.bytes);
        LogCapture log;

        StartupSettings s;
        EXPECT_FALSE(MergeSettingsFile(GetSettingsPath(), s).has_value());
        EXPECT_EQ(s.url, "");
        EXPECT_FALSE(s.timeZoneGiven);
        EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot read the settings in " + GetSettingsPath() +
                                               "; the clock leaves the file as it is"));
        // The default comes back although some of these files hold a list. Saving on top of it
        // would therefore replace alarms the user still has, which is why both saves below must
        // refuse.
        EXPECT_EQ(ReadAlarms(), "[]");

        SaveAlarms("[]");
        SaveTimeZone("Asia/Tokyo");
        EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the alarms in " + GetSettingsPath()));
        EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the time zone in " + GetSettingsPath()));
        // Comparing inside EXPECT_TRUE keeps a failure from printing the whole content, which in
        // one case is larger than the size limit.
        EXPECT_TRUE(ReadBytes(GetSettingsPath()) == c.bytes) << "the file was changed";
    }
}

#ifndef __WINDOWS__
TEST(Unreadable, FileOfAnotherUserWithMode0600)
{
    TempDir dir;
    WriteBytes(GetSettingsPath(), kFullFile);
    chmod(GetSettingsPath().fn_str(), 0600);
    chmod(dir.Path().fn_str(), 0777); // the folder is writable: only the file cannot be read

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        LogCapture log;
        StartupSettings s;
        MergeSettingsFile(GetSettingsPath(), s);
        SaveAlarms("[]");
        const bool warned = log.Has(wxLOG_Warning, "Cannot save the alarms in " + GetSettingsPath());
        // Status 0 needs all three: the refused save was reported, no url was taken from the file,
        // and the alarms fell back to the default.
        _exit(warned && s.url.empty() && ReadAlarms() == "[]" ? 0 : 4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(dir.Path().fn_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(GetSettingsPath()), kFullFile);
    wxArrayString left;
    wxDir::GetAllFiles(dir.Path(), &left, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(left.size(), 1u) << "no temporary file";
}

// Opening a FIFO for reading normally waits until a writer appears, so a plain open would block
// this test for good. The FIFO must also still be there afterwards, not replaced by a regular
// file.
TEST(Unreadable, FifoInPlaceOfTheFileDoesNotHang)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(GetSettingsPath().fn_str(), 0600), 0);
    LogCapture log;
    StartupSettings s;
    MergeSettingsFile(GetSettingsPath(), s);
    EXPECT_EQ(ReadAlarms(), "[]");
    SaveAlarms("[]");
    struct stat st;
    ASSERT_EQ(lstat(GetSettingsPath().fn_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
#endif

// A save changes the bytes of the one entry it writes and of no other line.
struct KeepBytesCase
{
    const char* name;
    std::string before;
    std::string after; // once the alarms list is saved as [2]
    const char* url;   // as read back
};

// Lines are kept as bytes, even when one file mixes Latin-1 and UTF-8. New text takes the file's
// own line ends and encoding; a new entry goes right below its group's header, and a new group
// goes before a trailing comment rather than after it. The split literals end the hex escape: in
// "\xFCber" the letters b and e would be read as more hex digits.
const KeepBytesCase kKeepBytes[] = {
    {"one Latin-1 byte among UTF-8 lines",
     "# caf\xE9 au lait\n[clock]\nurl=Caf\xC3\xA9.html\n[alarms]\nlist=[\"Caf\xC3\xA9\"]\n",
     "# caf\xE9 au lait\n[clock]\nurl=Caf\xC3\xA9.html\n[alarms]\nlist=[2]\n", "Caf\xC3\xA9.html"},
    {"a Latin-1 line in the group being written",
     "[alarms]\nlist=[1]\n; \xFC"
     "ber\n",
     "[alarms]\nlist=[2]\n; \xFC"
     "ber\n",
     ""},
    {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[clock]\nurl=\xE2\x8C\x9A.html\n[alarms]\nlist=[1]\n",
     "\xEF\xBB\xBF[clock]\nurl=\xE2\x8C\x9A.html\n[alarms]\nlist=[2]\n", "\xE2\x8C\x9A.html"},
    {"CR LF line ends", "[clock]\r\nurl=a.html\r\n\r\n[alarms]\r\nlist=[1]\r\n",
     "[clock]\r\nurl=a.html\r\n\r\n[alarms]\r\nlist=[2]\r\n", "a.html"},
    {"CR LF, a new group", "[clock]\r\nurl=a.html\r\n", "[clock]\r\nurl=a.html\r\n[alarms]\r\nlist=[2]\r\n", "a.html"},
    {"no line end after the last line", "[alarms]\nlist=[1]\n[clock]\nurl=a.html",
     "[alarms]\nlist=[2]\n[clock]\nurl=a.html", "a.html"},
    {"UTF-16 with a byte-order mark", Utf16LE(u"[clock]\r\nurl=\u231A.html\r\n[alarms]\r\nlist=[1]\r\n"),
     Utf16LE(u"[clock]\r\nurl=\u231A.html\r\n[alarms]\r\nlist=[2]\r\n"), "\xE2\x8C\x9A.html"},
    // Lines that read as the same text keep each its own bytes.
    {"the same comment in Latin-1 and in UTF-8", "# caf\xE9\n[clock]\n# caf\xC3\xA9\nurl=a.html\n[alarms]\nlist=[1]\n",
     "# caf\xE9\n[clock]\n# caf\xC3\xA9\nurl=a.html\n[alarms]\nlist=[2]\n", "a.html"},
    {"the same comment in UTF-8 first, then in Latin-1", "# caf\xC3\xA9\n[clock]\nurl=a.html\n# caf\xE9\n",
     "# caf\xC3\xA9\n[clock]\nurl=a.html\n[alarms]\nlist=[2]\n# caf\xE9\n", "a.html"},
    {"a new entry before a Latin-1 line", "[alarms]\n; caf\xE9\n; caf\xC3\xA9\n[clock]\nurl=a.html\n; caf\xE9",
     "[alarms]\nlist=[2]\n; caf\xE9\n; caf\xC3\xA9\n[clock]\nurl=a.html\n; caf\xE9", "a.html"},
};

TEST(Save, ChangesOnlyTheLineItWrites)
{
    for (const auto& c : kKeepBytes)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteBytes(GetSettingsPath(), c.before);
        LogCapture log;
        StartupSettings s;
        // Read before the save, so the url comes from the original bytes and shows that an odd
        // byte elsewhere does not spoil the decoding of this line.
        MergeSettingsFile(GetSettingsPath(), s);
        EXPECT_EQ(s.url, wxString::FromUTF8(c.url));

        SaveAlarms("[2]");
        EXPECT_TRUE(ReadBytes(GetSettingsPath()) == c.after) << ReadBytes(GetSettingsPath());
        EXPECT_EQ(ReadAlarms(), "[2]");
        // Saving the same list again must find the entry written before and not add a second one
        // or another line end.
        SaveAlarms("[2]"); // and again: nothing moves
        EXPECT_TRUE(ReadBytes(GetSettingsPath()) == c.after);
        EXPECT_TRUE(log.messages.empty());
    }
}

// The lone E9 makes the file invalid as UTF-8, yet the cup sign U+2615 does not exist in Latin-1,
// so no single encoding fits the whole file. The list line has to be written as UTF-8 while the
// comment keeps its byte.
TEST(Save, ListWithLettersBeyondLatin1BesideALatin1Line)
{
    TempDir dir;
    WriteBytes(GetSettingsPath(), "; r\xE9veil\n[alarms]\nlist=[]\n");
    const wxString list = wxString::FromUTF8("[{\"label\":\"Caf\xC3\xA9 \xE2\x98\x95\"}]");
    SaveAlarms(list);
    EXPECT_EQ(ReadAlarms(), list);
    EXPECT_EQ(ReadBytes(GetSettingsPath()), "; r\xE9veil\n[alarms]\nlist=[{\"label\":\"Caf\xC3\xA9 \xE2\x98\x95\"}]\n");
}

#ifndef __WINDOWS__
TEST(Save, NewFileFollowsTheUmask)
{
    TempDir dir;
    // 0666 without the bits of 027 is 0640. A new file that kept an owner-only mode of 0600 would
    // fail here.
    const mode_t old = umask(027);
    SaveTimeZone("UTC");
    // The umask belongs to the whole process, so it is put back before the first ASSERT, which
    // could leave the test early.
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(GetSettingsPath().fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}
#endif

} // anonymous namespace
