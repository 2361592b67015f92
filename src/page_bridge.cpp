/*
 * Carries messages between the clock page and the program. DispatchPageMessage takes one text
 * message from the page, checks its payload, and then stores it through the settings functions or
 * passes it to PageActions. The other direction is script text: the ...Script functions each build
 * a call to a function the page may have defined, with text arguments quoted by QuoteForScript.
 * Messages that are unknown or fail their check are dropped without a reply.
 */
#include "page_bridge.h"

#include "settings.h"
#include "settings_text.h"

#include <map>

namespace
{

// The longest alarms list, and the longest value of one of the page's own entries.
constexpr size_t kMaxAlarmsLength = 32767;
constexpr size_t kMaxRingNoticeLength = 2000;

// Characters, as the limits count them. Where wxString holds UTF-16 (Windows) its length counts
// a character beyond U+FFFF twice, and a list within the limit would be dropped there alone.
size_t CharacterCount(const wxString& text)
{
    size_t count = text.length();
    if (sizeof(wchar_t) == 2)
    {
        const wchar_t* units = text.wc_str();
        for (size_t i = 1; i < text.length(); ++i)
        {
            // A high surrogate followed by a low one is a single character. For "a" and one such
            // pair the length is 3; the pair is found at i = 2 and the count becomes 2. The extra
            // step moves past the pair, and a surrogate without its partner still counts as one.
            if (units[i - 1] >= 0xD800 && units[i - 1] <= 0xDBFF && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
            {
                --count;
                ++i;
            }
        }
    }
    return count;
}

// Digits only, no leading zero, within the years a timer can be set for.
bool ParseWakeInstant(const wxString& text, int64_t& instant)
{
    // The limit of 15 digits keeps the sum below far inside int64_t, so it cannot overflow before
    // it is compared with kLastWakeInstant. A plain "0" is refused as well.
    if (text.empty() || text.length() > 15 || text[0] == '0')
        return false;
    int64_t value = 0;
    for (const wxUniChar c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c.GetValue() - '0');
    }
    if (value > kLastWakeInstant)
        return false;
    instant = value;
    return true;
}

// Four lines: title, body, stop label, snooze label (empty for a timer); or nothing at all.
bool ParseRingNotice(const wxString& text, RingNotice& notice)
{
    // Empty text is valid and leaves notice as the caller made it.
    if (text.empty())
        return true;
    if (CharacterCount(text) > kMaxRingNoticeLength || text.Find('\r') != wxNOT_FOUND)
        return false;
    wxString lines[4];
    size_t count = 0;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find('\n', start);
        // Tested before the line is stored, so a fifth line is refused instead of written past the
        // array.
        if (count == 4)
            return false;
        lines[count++] = text.substr(start, end == wxString::npos ? wxString::npos : end - start);
        if (end == wxString::npos)
            break;
        start = end + 1;
    }
    // Body and snooze label may be empty, but their lines must be there: "Tea\n\nStop\n" splits
    // into "Tea", "", "Stop" and "", while without the last line break it has three lines and is
    // refused.
    if (count != 4 || lines[0].empty() || lines[2].empty())
        return false;
    notice = {lines[0], lines[1], lines[2], lines[3]};
    return true;
}

// The page's entries as the text of a JSON object, {"name":"value",...}.
wxString PageEntriesAsJson(const std::map<wxString, wxString>& entries)
{
    const auto quote = [](const wxString& text)
    {
        wxString out = "\"";
        for (const wxUniChar c : text)
        {
            const wxUniChar::value_type v = c.GetValue();
            if (v == '"' || v == '\\')
                out << '\\' << c;
            else if (v < 0x20)
                out << wxString::Format("\\u%04x", static_cast<unsigned>(v));
            else
                out << c;
        }
        return out + "\"";
    };
    wxString json = "{";
    for (const auto& [key, value] : entries)
    {
        if (json.length() > 1)
            json += ",";
        json += quote(key) + ":" + quote(value);
    }
    return json + "}";
}

// Calls the page's function of that name with arguments, when the page has defined it.
wxString CallInPage(const char* function, const wxString& arguments = wxString())
{
    // Looked up on window, a function the page lacks is merely undefined, where its bare name
    // would raise an error. The result reads "window.f && window.f(...)", so the call is skipped
    // in that case.
    const wxString name = wxString("window.") + function;
    return name + " && " + name + "(" + arguments + ")";
}

const char* ScriptBool(bool value)
{
    return value ? "true" : "false";
}

} // anonymous namespace

// Makes a single-quoted JavaScript string literal that evaluates to text again. Whatever comes
// from the page or the settings has to pass through here before it becomes part of a script, or a
// quote in it would end the literal and the rest would run as code.
wxString QuoteForScript(const wxString& text)
{
    wxString quoted;
    quoted.reserve(text.length() + 2);
    quoted += '\'';
    for (const wxUniChar c : text)
    {
        switch (c.GetValue())
        {
        case '\\':
            quoted += "\\\\";
            break;
        case '\'':
            quoted += "\\'";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        // Written as an escape so that the text can never form a closing script tag, should the
        // script be placed inside HTML.
        case '<':
            quoted += "\\x3c";
            break;
        // The line and paragraph separators end a line in older JavaScript, which would break the
        // literal.
        case 0x2028:
        case 0x2029:
            quoted += wxString::Format("\\u%04x", static_cast<unsigned>(c.GetValue()));
            break;
        default:
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

wxString AlarmsScript(const wxString& list)
{
    return CallInPage("tavrinAlarms", QuoteForScript(list));
}

wxString PageEntriesScript(const std::map<wxString, wxString>& entries)
{
    // Quoted twice, for two readers: a quote in a value becomes \" in the JSON, and its backslash
    // is doubled for the script. The engine undoes the outer layer and hands the page valid JSON
    // text.
    return CallInPage("tavrinStore", QuoteForScript(PageEntriesAsJson(entries)));
}

wxString PageKeyScript(const wxString& key)
{
    return CallInPage("tavrinKey", QuoteForScript(key));
}

wxString NoticeAnswerScript(const wxString& action)
{
    return CallInPage("tavrinAnswer", QuoteForScript(action));
}

wxString WakeStateScript(bool canWake)
{
    return CallInPage("tavrinWake", wxString("{canWake: ") + ScriptBool(canWake) + "}");
}

wxString StartWithComputerScript(bool on)
{
    return CallInPage("tavrinAutostart", ScriptBool(on));
}

wxString StartClockScript(bool on, bool available)
{
    return CallInPage("tavrinStartClock", wxString("{on: ") + ScriptBool(on) + ", can: " + ScriptBool(available) + "}");
}

wxString KeepInputScript()
{
    return CallInPage("tavrinKeepInput");
}

wxString ClockJumpedScript()
{
    return CallInPage("tavrinClockJumped");
}

// Fixed messages are compared whole, the others by prefix, with StartsWith putting the rest into
// payload. Requests that begin with "get" are answered through actions, either by a script run
// here or by a report the implementation makes.
void DispatchPageMessage(const wxString& text, PageActions& actions)
{
    wxString payload;
    if (text == "fullscreen")
    {
        actions.ToggleFullScreen();
    }
    else if (text == "exitfullscreen")
    {
        actions.ExitFullScreen();
    }
    else if (text == "getalarms")
    {
        actions.RunScript(AlarmsScript(ReadAlarms()));
    }
    else if (text.StartsWith("alarms:", &payload))
    {
        // The list is stored as text; only its length and its opening bracket are checked here,
        // not whether it is well-formed JSON.
        if (CharacterCount(payload) <= kMaxAlarmsLength && payload.StartsWith("["))
            SaveAlarms(payload);
    }
    else if (text == "alarm")
    {
        actions.RingAlarm();
    }
    else if (text.StartsWith("timezone:", &payload))
    {
        if (IsValidTimeZone(payload))
        {
            // Stored before the notification, so that a handler which reads the settings finds the
            // new zone.
            SaveTimeZone(payload);
            actions.TimeZoneStored(payload);
        }
    }
    else if (text == "getstore")
    {
        actions.RunScript(PageEntriesScript(ReadPageEntries()));
    }
    else if (text.StartsWith("store:", &payload))
    {
        // The first "=" separates, so a value may contain more of them: "a=b=c" stores "b=c" under
        // "a". An empty value passes too; removing an entry takes "unstore:".
        const size_t equals = payload.find('=');
        if (equals == wxString::npos)
            return;
        const wxString key = payload.substr(0, equals);
        const wxString value = payload.substr(equals + 1);
        if (IsValidPageKey(key) && CharacterCount(value) <= kMaxAlarmsLength && CanStoreText(value))
            SavePageEntry(key, value);
    }
    else if (text.StartsWith("unstore:", &payload))
    {
        if (IsValidPageKey(payload))
            RemovePageEntry(payload);
    }
    else if (text.StartsWith("wake:", &payload))
    {
        // An empty payload passes on "no wake time", whereas a malformed one calls nothing, so bad
        // input is not mistaken for a request to cancel.
        int64_t instant = 0;
        if (payload.empty())
            actions.WakeAt(std::nullopt);
        else if (ParseWakeInstant(payload, instant))
            actions.WakeAt(instant);
    }
    else if (text.StartsWith("ring:", &payload))
    {
        // A bare "ring:" passes the parser and delivers this notice with its texts empty, so
        // NoticeRing has to handle one without a title.
        RingNotice notice;
        if (ParseRingNotice(payload, notice))
            actions.NoticeRing(notice);
    }
    else if (text == "autostart:1" || text == "autostart:0")
    {
        // Both spellings are matched in full, so any other value after the colon is ignored
        // instead of being taken as off.
        actions.SetStartWithComputer(text == "autostart:1");
    }
    else if (text == "getautostart")
    {
        actions.ReportStartWithComputer();
    }
    else if (text == "dialog:1" || text == "dialog:0")
    {
        actions.PageDialogShown(text == "dialog:1");
    }
    else if (text == "startclock:1" || text == "startclock:0")
    {
        actions.SetStartClockForAlarms(text == "startclock:1");
    }
    else if (text == "getstartclock")
    {
        actions.ReportStartClockForAlarms();
    }
}
