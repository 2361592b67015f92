/*
 * Checks what a text message from the clock page makes the program do. DispatchPageMessage gets
 * the message and a Recorder in place of the window; the tests then compare the recorded calls,
 * the values in the settings file and the log. A TempDir comes first in every test that
 * dispatches, so that the file starts out empty of earlier entries. Replies to the page come back
 * as recorded scripts, and a message that fails its checks must leave no trace at all.
 */
#include "page_bridge.h"
#include "settings.h"
#include "test_support.h"

#include <wx/fileconf.h>
#include <wx/filename.h>

#include <gtest/gtest.h>

namespace
{

// Writes every request down as text ending in ";", so that one comparison checks which calls were
// made, how often, in what order and with what values.
struct Recorder : PageActions
{
    wxString calls;
    void ToggleFullScreen() override { calls += "toggle;"; }
    void ExitFullScreen() override { calls += "exit;"; }
    void RunScript(const wxString& script) override { calls += "script:" + script + ";"; }
    void RingAlarm() override { calls += "alarm;"; }
    void WakeAt(std::optional<int64_t> instant) override
    {
        calls += instant ? wxString::Format("wake:%lld;", static_cast<long long>(*instant)) : wxString("wake:none;");
    }
    void NoticeRing(const RingNotice& n) override
    {
        // The four fields are always written, so a withdrawn notice, whose fields are all empty,
        // shows as "ring:|||;" and differs from no call at all.
        calls += "ring:" + n.title + "|" + n.body + "|" + n.stop + "|" + n.snooze + ";";
    }
    void SetStartWithComputer(bool on) override { calls += on ? "autostart:on;" : "autostart:off;"; }
    void ReportStartWithComputer() override { calls += "autostart?;"; }
    void PageDialogShown(bool open) override { calls += open ? "dialog:open;" : "dialog:none;"; }
    void SetStartClockForAlarms(bool on) override { calls += on ? "startclock:on;" : "startclock:off;"; }
    void ReportStartClockForAlarms() override { calls += "startclock?;"; }
};

struct DispatchCase
{
    wxString message;
    wxString calls;    // what the window is asked to do
    wxString alarms;   // the stored list afterwards ("-" for none)
    wxString timeZone; // the stored zone afterwards ("-" for none)
};

// Reads the file with wxFileConfig instead of the program's own readers, so a fault shared by its
// saving and reading would still show. "-" means no file or no such key, while a key stored with
// an empty value gives an empty string, as after "timezone:".
wxString Stored(const char* key)
{
    if (!wxFileName::FileExists(GetSettingsPath()))
        return "-";
    wxFileConfig config(wxString(), wxString(), GetSettingsPath(), wxString(), wxCONFIG_USE_LOCAL_FILE);
    return config.HasEntry(key) ? config.Read(key, wxString()) : wxString("-");
}

TEST(Dispatch, MessagesAndTheirEffects)
{
    // The bracket and 32766 more characters make 32767, the longest list accepted; the cases with
    // an "x" added are one over. The list has no closing bracket and is stored all the same: what
    // counts here is its first character and its length.
    const wxString maxList = "[" + wxString('x', 32766);
    // A character beyond U+FFFF counts once, also where the string holds UTF-16.
    const wxString maxWideList = "[" + wxString(wxUniChar(0x1F570), 32766);
    // Exactly 64 characters, the longest zone accepted; the case with "b" added has 65.
    const wxString zone64 = wxString('a', 63) + "Z";
    // Keywords must match in full and in case, and blanks are not trimmed. An empty value means
    // something different for each keyword: "timezone:" stores an empty zone, "wake:" and "ring:"
    // withdraw what was asked for, and "alarms:" is refused because a list must start with "[".
    const DispatchCase cases[] = {
        {"fullscreen", "toggle;", "-", "-"},
        {"exitfullscreen", "exit;", "-", "-"},
        {"Fullscreen", "", "-", "-"},
        {"FULLSCREEN", "", "-", "-"},
        {"fullscreen ", "", "-", "-"},
        {" fullscreen", "", "-", "-"},
        {"getalarms", "script:window.tavrinAlarms && window.tavrinAlarms('[]');", "-", "-"},
        {"alarms:[]", "", "[]", "-"},
        {"alarms:", "", "-", "-"},
        {"alarms: []", "", "-", "-"},
        {"alarms:{}", "", "-", "-"},
        {"alarms:" + maxList, "", maxList, "-"},
        {"alarms:" + maxList + "x", "", "-", "-"},
        {"alarms:" + maxWideList, "", maxWideList, "-"},
        {"alarms:" + maxWideList + "x", "", "-", "-"},
        {"alarms[]", "", "-", "-"},
        {"alarm", "alarm;", "-", "-"},
        {"alarm ", "", "-", "-"},
        {"alarms", "", "-", "-"},
        {"timezone:", "", "-", ""},
        {"timezone:Etc/GMT+5", "", "-", "Etc/GMT+5"},
        {"timezone:Etc/GMT-14", "", "-", "Etc/GMT-14"},
        {"timezone:America/Argentina/Buenos_Aires", "", "-", "America/Argentina/Buenos_Aires"},
        {"timezone: Europe/Paris", "", "-", "-"},
        {"timezone:Europe/Paris ", "", "-", "-"},
        {"timezone:Europe/Par.is", "", "-", "-"},
        {"timezone:" + zone64, "", "-", zone64},
        {"timezone:" + zone64 + "b", "", "-", "-"},
        {"TimeZone:UTC", "", "-", "-"},
        // The instant the computer must be awake: digits only, no sign, no blank, no leading
        // zero, at most the end of year 9999; "wake:" alone is nothing to wake for.
        {"wake:1765843200000", "wake:1765843200000;", "-", "-"},
        {"wake:1", "wake:1;", "-", "-"},
        {"wake:253402300799999", "wake:253402300799999;", "-", "-"},
        {"wake:", "wake:none;", "-", "-"},
        {"wake:253402300800000", "", "-", "-"},
        {"wake:9999999999999999999999", "", "-", "-"},
        {"wake:0", "", "-", "-"},
        {"wake:01765843200000", "", "-", "-"},
        {"wake:-1765843200000", "", "-", "-"},
        {"wake:+1765843200000", "", "-", "-"},
        {"wake: 1765843200000", "", "-", "-"},
        {"wake:1765843200000 ", "", "-", "-"},
        {"wake:1765843200000.5", "", "-", "-"},
        {"wake:1e12", "", "-", "-"},
        {"wake:0x10", "", "-", "-"},
        {wxString::FromUTF8("wake:١٧٦٥٨٤٣٢٠٠٠٠٠"), "", "-", "-"},
        {"Wake:1765843200000", "", "-", "-"},
        {"wake", "", "-", "-"},
        // A ring's notice: title, body, stop and snooze labels; no snooze for a timer; "ring:"
        // alone withdraws it.
        {"ring:07:00\nWork\nStop\nSnooze", "ring:07:00|Work|Stop|Snooze;", "-", "-"},
        {"ring:Tea\n3:00\nStop\n", "ring:Tea|3:00|Stop|;", "-", "-"},
        {"ring:07:00\n\nDismiss\nSnooze 5 min", "ring:07:00||Dismiss|Snooze 5 min;", "-", "-"},
        {"ring:", "ring:|||;", "-", "-"},
        {"ring:07:00\nWork\nStop", "", "-", "-"},
        {"ring:07:00\nWork\nStop\nSnooze\nMore", "", "-", "-"},
        {"ring:\nWork\nStop\nSnooze", "", "-", "-"},
        {"ring:07:00\nWork\n\nSnooze", "", "-", "-"},
        {"ring:07:00\r\nWork\nStop\nSnooze", "", "-", "-"},
        {"ring:" + wxString('x', 2000) + "\nb\nStop\n", "", "-", "-"},
        {"autostart:1", "autostart:on;", "-", "-"},
        {"autostart:0", "autostart:off;", "-", "-"},
        {"autostart:", "", "-", "-"},
        {"autostart:true", "", "-", "-"},
        {"autostart:10", "", "-", "-"},
        {"getautostart", "autostart?;", "-", "-"},
        {"getautostart ", "", "-", "-"},
        // A dialog of the page opened or closed.
        {"dialog:1", "dialog:open;", "-", "-"},
        {"dialog:0", "dialog:none;", "-", "-"},
        {"dialog:", "", "-", "-"},
        {"dialog:2", "", "-", "-"},
        {"dialog:1 ", "", "-", "-"},
        {"Dialog:1", "", "-", "-"},
        {"dialog", "", "-", "-"},
        {"startclock:1", "startclock:on;", "-", "-"},
        {"startclock:0", "startclock:off;", "-", "-"},
        {"startclock:", "", "-", "-"},
        {"startclock:01", "", "-", "-"},
        {"Startclock:1", "", "-", "-"},
        {"getstartclock", "startclock?;", "-", "-"},
        {"getstartclock:", "", "-", "-"},
        {"", "", "-", "-"},
        {"anything else", "", "-", "-"},
    };
    for (const auto& c : cases)
    {
        // A new folder for each case, so that a value stored by one case cannot pass for the
        // result of the next.
        TempDir dir;
        LogCapture log;
        Recorder recorder;
        DispatchPageMessage(c.message, recorder);
        // Some messages are over 32000 characters long; their start is enough to tell which case
        // failed.
        const wxString shown = c.message.Left(40);
        EXPECT_EQ(recorder.calls, c.calls) << shown;
        EXPECT_EQ(Stored("/alarms/list"), c.alarms) << shown;
        EXPECT_EQ(Stored("/clock/timezone"), c.timeZone) << shown;
        // A refused message is dropped silently, without a warning in the log.
        EXPECT_TRUE(log.messages.empty()) << shown;
    }
}

TEST(Dispatch, GetAlarmsHandsBackTheStoredListQuoted)
{
    TempDir dir;
    Recorder recorder;
    // Quotes, a closing script tag, backslashes, a line break and a letter beyond ASCII, all of
    // which must survive both the settings file and the way back into a script.
    const wxString list = wxString::FromUTF8("[{\"l\":\"it's </script> $HOME \\\\ \n ü\"}]");
    DispatchPageMessage("alarms:" + list, recorder);
    DispatchPageMessage("getalarms", recorder);
    // Saving the list makes no call, so the script is the only thing recorded. The expected text
    // uses QuoteForScript itself: this checks that the list comes back whole, not how the quoting
    // looks.
    EXPECT_EQ(recorder.calls, "script:window.tavrinAlarms && window.tavrinAlarms(" + QuoteForScript(list) + ");");
}

// The page's entries as one line, "name=value;" each, in name order.
wxString PageEntries()
{
    wxString out;
    for (const auto& [key, value] : ReadPageEntries())
        out += key + "=" + value + ";";
    return out;
}

TEST(Dispatch, PageEntriesAreStoredOnlyWhenTheyPassTheirChecks)
{
    // 64 characters is the longest name and 32767 the longest value; one more of either is
    // refused. As with the alarms list, a character beyond U+FFFF counts once.
    const wxString key64 = wxString('k', 63) + "Z";
    const wxString value32767 = wxString('v', 32767);
    const wxString wideValue32767 = wxString(wxUniChar(0x1F570), 32767);
    // The message is split at its first "=", so "a-b_c.9=x=y" stores "x=y" under "a-b_c.9". The
    // value may be empty or hold "=" and other signs with a meaning in the file, but a NUL is
    // refused. The name may not be empty, nor hold a blank, a slash, a bracket or a letter beyond
    // ASCII.
    const struct
    {
        wxString message;
        wxString entries; // what [page] holds afterwards; "old=1;" was there before
    } cases[] = {
        {"store:tavrin.clock.prefs={\"a\":1}", "old=1;tavrin.clock.prefs={\"a\":1};"},
        {"store:old=2", "old=2;"},
        {"store:a-b_c.9=x=y", "a-b_c.9=x=y;old=1;"},
        {"store:empty=", "empty=;old=1;"},
        {"store:v=$HOME %PATH% \\ \" ; # [x]", "old=1;v=$HOME %PATH% \\ \" ; # [x];"},
        {"store:" + key64 + "=1", key64 + "=1;old=1;"},
        {"store:" + key64 + "x=1", "old=1;"},
        {"store:k=" + value32767, "k=" + value32767 + ";old=1;"},
        {"store:k=" + value32767 + "v", "old=1;"},
        {"store:k=" + wideValue32767, "k=" + wideValue32767 + ";old=1;"},
        {"store:k=" + wideValue32767 + "v", "old=1;"},
        {"store:=1", "old=1;"},
        {"store:k", "old=1;"},
        {"store:a b=1", "old=1;"},
        {"store:a/b=1", "old=1;"},
        {"store:[page]=1", "old=1;"},
        {"store:" + wxString::FromUTF8("\xc3\xa4") + "=1", "old=1;"},
        {"store:k=a" + wxString(wxUniChar(0)) + "b", "old=1;"},
        {"Store:k=1", "old=1;"},
        {"store :k=1", "old=1;"},
        {"unstore:old", ""},
        {"unstore:other", "old=1;"},
        {"unstore:", "old=1;"},
        {"unstore:old ", "old=1;"},
        {"unstore:../old", "old=1;"},
        {"getstore ", "old=1;"},
    };
    for (const auto& c : cases)
    {
        TempDir dir;
        // An entry that is already there shows whether a message replaces it, removes it or leaves
        // it alone. It is saved before the log capture starts, so the capture covers the message
        // alone.
        SavePageEntry("old", "1");
        LogCapture log;
        Recorder recorder;
        DispatchPageMessage(c.message, recorder);
        const wxString shown = c.message.Left(40);
        EXPECT_EQ(PageEntries(), c.entries) << shown;
        EXPECT_EQ(recorder.calls, "") << shown;
        EXPECT_TRUE(log.messages.empty()) << shown;
        EXPECT_EQ(Stored("/alarms/list"), "-") << shown;
    }
}

TEST(Dispatch, GetStoreHandsBackEveryEntryAsOneJsonObject)
{
    TempDir dir;
    Recorder recorder;
    DispatchPageMessage("getstore", recorder);
    // An empty store is still answered, with an empty object. The script tests for the function
    // first, so it does nothing in a page that has not defined it.
    EXPECT_EQ(recorder.calls, "script:window.tavrinStore && window.tavrinStore('{}');");

    recorder.calls.clear();
    // Besides quotes and control characters this holds U+2028, a line separator, and a character
    // beyond U+FFFF.
    const wxString odd = wxString::FromUTF8("it's \"q\" \\ </script>\n\t $HOME \xe2\x80\xa8 \xf0\x9f\x95\xb0");
    DispatchPageMessage("store:b=" + odd, recorder);
    DispatchPageMessage("store:a=[1,2]", recorder);
    DispatchPageMessage("getstore", recorder);
    const wxString json =
        wxString::FromUTF8("{\"a\":\"[1,2]\",\"b\":\"it's \\\"q\\\" \\\\ </script>\\u000a\\u0009 $HOME \xe2\x80\xa8 "
                           "\xf0\x9f\x95\xb0\"}");
    EXPECT_EQ(recorder.calls, "script:window.tavrinStore && window.tavrinStore(" + QuoteForScript(json) + ");");

    // Entries written by hand under a name the page cannot use are not handed over.
    WriteBytes(GetSettingsPath(), "[page]\na=1\nno good=2\n[alarms]\nlist=[]\n");
    recorder.calls.clear();
    DispatchPageMessage("getstore", recorder);
    EXPECT_EQ(recorder.calls, "script:window.tavrinStore && window.tavrinStore('{\"a\":\"1\"}');");
}

TEST(Dispatch, PageEntriesNeverMakeTheFileTooLargeToRead)
{
    // The page's entries may fill the file only up to a margin below kMaxSettingsFileSize, so that
    // an alarms list can still be saved. The bulk leaves 256 KiB and not quite 2000 bytes: a value
    // of 3000 is too much, one of 100 fits.
    TempDir dir;
    // Hand-written bulk that leaves a little less room than the page's next value needs.
    const std::string before = "[alarms]\nlist=[\"06:30\"]\n[notes]\n" +
                               std::string(kMaxSettingsFileSize - 256 * 1024 - 2000, ';') + "\n[page]\nkept=1\n";
    WriteBytes(GetSettingsPath(), before);
    Recorder recorder;
    {
        LogCapture log;
        DispatchPageMessage("store:big=" + wxString('x', 3000), recorder);
        EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the clock page's settings in " + GetSettingsPath()));
        // A refused save leaves the file byte for byte as it was, with the older entry still in
        // it.
        EXPECT_EQ(ReadBytes(GetSettingsPath()), before);
    }
    {
        // A capture of its own, so that the warning expected above does not count against the
        // saves that must succeed.
        LogCapture log;
        DispatchPageMessage("store:small=" + wxString('x', 100), recorder);
        // Removing an entry has to work in a nearly full file too, as it is the page's way to make
        // room.
        DispatchPageMessage("unstore:kept", recorder);
        EXPECT_TRUE(log.messages.empty());
        EXPECT_EQ(PageEntries(), "small=" + wxString('x', 100) + ";");
        // An alarms list of the largest size still fits, and the file is still read.
        const wxString largest = "[" + wxString(wxUniChar(0x1F570), 32766);
        // At four bytes a character in UTF-8 this list takes 131065 bytes, about half of the
        // 262144 kept free for it.
        DispatchPageMessage("alarms:" + largest, recorder);
        EXPECT_EQ(ReadAlarms(), largest);
        EXPECT_TRUE(log.messages.empty());
    }
}

} // anonymous namespace
