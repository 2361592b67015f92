/*
 * Checks that what the program writes to start itself at login is recognised again when read back,
 * for desktop entries and for Windows Run values. Each writer's text is compared with exact
 * expected strings and also handed to the matching reader, so quoting and unquoting must stay in
 * step. Hand-written texts then cover forms the writers do not produce. The tests work on strings
 * alone and share no state.
 */
#include "autostart.h"

#include <gtest/gtest.h>

namespace
{

TEST(Autostart, EntryStartsThisExecutableInItsFolder)
{
    const wxString entry = MakeAutostartEntry("/opt/my clock/tavrin");
    // The line breaks in the search text pin the whole line, so nothing may follow the closing
    // quote.
    EXPECT_NE(entry.Find("\nExec=\"/opt/my clock/tavrin\"\n"), wxNOT_FOUND) << entry;
    EXPECT_NE(entry.Find("\nPath=/opt/my clock\n"), wxNOT_FOUND) << entry;
    EXPECT_TRUE(entry.StartsWith("[Desktop Entry]\nType=Application\n")) << entry;
    EXPECT_TRUE(AutostartEntryStarts(entry, "/opt/my clock/tavrin"));
    EXPECT_FALSE(AutostartEntryStarts(entry, "/opt/my clock/tavrin2"));
    // This is where the path would end if the quotes were ignored and it were cut at its space.
    EXPECT_FALSE(AutostartEntryStarts(entry, "/opt/my"));
}

TEST(Autostart, PathsWithTheExecKeysSpecialCharactersComeBackUnchanged)
{
    const char* paths[] = {
        "/home/a\"b/tavrin", "/home/$HOME/tavrin", "/home/a`id`/tavrin", "/home/a\\b/tavrin",    "/home/100%/tavrin",
        "/home/%f/tavrin",   "/home/ lead/tavrin", "/home/ü ñ/tavrin",   "/home/a=b%c d/tavrin", "/home/%\"$`\\/tavrin",
    };
    for (const char* raw : paths)
    {
        // Decoded explicitly as UTF-8, because a plain conversion would depend on the locale and
        // could spoil "ü ñ".
        const wxString path = wxString::FromUTF8(raw);
        const wxString entry = MakeAutostartEntry(path);
        EXPECT_TRUE(AutostartEntryStarts(entry, path)) << raw << "\n" << entry;
        // One extra letter must fail: the whole path counts, not a matching start.
        EXPECT_FALSE(AutostartEntryStarts(entry, path + "x")) << raw;
    }
    // Quoted for the Exec key, then escaped as a string value: one backslash becomes four.
    EXPECT_NE(MakeAutostartEntry("/a\\b/t").Find("Exec=\"/a\\\\\\\\b/t\"\n"), wxNOT_FOUND);
    // GLib looks for a program with "%%" in its path and refuses the entry: a shell runs it instead.
    EXPECT_NE(MakeAutostartEntry("/a%b/t").Find("Exec=sh -c \"exec \\\\\"\\\\$0\\\\\"\" \"/a%%b/t\"\n"), wxNOT_FOUND)
        << MakeAutostartEntry("/a%b/t");
    // Quoting turns $ into \$, and string escaping doubles that backslash, giving two in the
    // entry.
    EXPECT_NE(MakeAutostartEntry("/a$b/t").Find("Exec=\"/a\\\\$b/t\"\n"), wxNOT_FOUND);
}

TEST(Autostart, EntriesWrittenByOthers)
{
    // The program must be the first word of Exec within [Desktop Entry], so "env /usr/bin/tavrin"
    // does not count; arguments after it do no harm.
    const struct
    {
        const char* entry;
        bool starts;
    } cases[] = {
        {"[Desktop Entry]\nExec=/usr/bin/tavrin --fullscreen\n", true},
        {"[Desktop Entry]\r\nExec = /usr/bin/tavrin\r\n", true},
        {"[Desktop Entry]\nExec=\"/usr/bin/tavrin\" -f\n", true},
        {"[Desktop Entry]\nExec=/usr/bin/tavrin\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=/usr/bin/tavrin\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=/usr/bin/tavrin\nHidden=false\n", true},
        {"[Desktop Entry]\n#Exec=/usr/bin/tavrin\n", false},
        {"[Desktop Action x]\nExec=/usr/bin/tavrin\n", false},
        {"[Desktop Entry]\nExec=/usr/bin/tavrin-other\n", false},
        {"[Desktop Entry]\nExec=env /usr/bin/tavrin\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutostartEntryStarts(c.entry, "/usr/bin/tavrin"), c.starts) << c.entry;
}

TEST(Autostart, RunValue)
{
    const wxString exe = "C:\\Program Files\\Tavrin\\tavrin.exe";
    EXPECT_EQ(MakeRunValue(exe), "\"C:\\Program Files\\Tavrin\\tavrin.exe\"");
    EXPECT_TRUE(RunValueStarts(MakeRunValue(exe), exe));
    // Letter case is ignored, as in Windows paths, and so is whatever follows the closing quote.
    EXPECT_TRUE(RunValueStarts("\"c:\\program files\\tavrin\\TAVRIN.EXE\" -f", exe));
    // Without quotes the path ends before the argument.
    EXPECT_TRUE(RunValueStarts("C:\\Tavrin\\tavrin.exe -f", "C:\\Tavrin\\tavrin.exe"));
    // A quote left open must not match another program.
    EXPECT_FALSE(RunValueStarts("\"C:\\Program Files\\Tavrin\\tavrin.exe", "C:\\Other\\tavrin.exe"));
    EXPECT_FALSE(RunValueStarts("\"C:\\Program Files\\Other\\tavrin.exe\"", exe));
    EXPECT_FALSE(RunValueStarts("", exe));
    EXPECT_FALSE(RunValueStarts("\"\"", exe));
}

} // anonymous namespace
