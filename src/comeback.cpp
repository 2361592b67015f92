/*
 * Decides when the system should start the clock for an alarm, and builds the texts that ask
 * systemd or Task Scheduler for it. ComebackStart picks the instant and ComebackRecheck tells when
 * that choice changes; the instant then goes through ToUtc into a timer unit or a task XML. Names
 * are derived from the settings path alone, so a later run finds and replaces what an earlier one
 * left. Nothing here keeps state or touches the system: the functions return values, and the
 * platform schedules write and register them.
 */
#include "comeback.h"

#include <wx/tokenzr.h>

#include <algorithm>
#include <string>

namespace
{

// The civil date of a day counted from 1970-01-01 (proleptic Gregorian), without the C
// library's gmtime, whose thread-safe form differs between systems.
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    // Moves day 0 to 0000-03-01. With years that begin in March, the leap day comes last and
    // shifts no other month. Day 0 becomes 719468, which gives era 4, year 369 of it, day 306 of
    // that year: 1970-01-01.
    days += 719468;
    // Rounds down for negative days too, so that doe stays within 0 to 146096 and fits an
    // unsigned.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // From March on, month lengths repeat every five months, 153 days in all; mp 0 is March and 11
    // is February.
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year that began the March before, hence the added one.
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

struct UtcTime
{
    int64_t year;
    unsigned month, day, hour, minute, second;
};

UtcTime ToUtc(int64_t instantMs)
{
    // Both divisions round down, where plain C++ division would round towards zero: -1 ms is
    // second -1, day -1, and so 1969-12-31 23:59:59.
    const int64_t seconds = instantMs >= 0 ? instantMs / 1000 : (instantMs - 999) / 1000;
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const unsigned inDay = static_cast<unsigned>(seconds - days * 86400);
    UtcTime t{};
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = inDay / 3600;
    t.minute = inDay / 60 % 60;
    t.second = inDay % 60;
    return t;
}

// The result becomes part of unit and task names: another formula would give the same settings
// file a new name and leave its earlier schedule behind. The product wraps modulo 2^64.
uint64_t Fnv1a(const std::string& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (const unsigned char c : bytes)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Leading zeros are kept, so the length is always the 16 digits ComebackUnitName reckons with.
wxString Hex64(uint64_t value)
{
    return wxString::Format("%08x%08x", static_cast<unsigned>(value >> 32), static_cast<unsigned>(value));
}

// A line break in a path or value would end its line in the unit file and begin another directive.
bool HasControlCharacter(const wxString& text)
{
    return std::any_of(text.begin(), text.end(), [](wxUniChar c) { return c.GetValue() < 0x20 || c == 0x7f; });
}

// A word of a unit file in double quotes: the C escapes it reads undone, "%" (a specifier) doubled.
wxString QuoteForUnit(const wxString& text)
{
    wxString out = "\"";
    for (const wxUniChar c : text)
    {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

wxString EscapeXml(const wxString& text)
{
    wxString out;
    for (const wxUniChar c : text)
    {
        switch (c.GetValue())
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// systemd's longest unit name, suffix included.
constexpr size_t kUnitNameMax = 255;
// sizeof counts the closing null, hence the minus one: 8. The timer's suffix is shorter, so a name
// that fits the service fits both.
constexpr size_t kLongestSuffix = sizeof(".service") - 1;

} // anonymous namespace

std::optional<int64_t> ComebackStart(std::optional<int64_t> wake, int64_t now, bool running)
{
    if (!wake || *wake <= now)
        return std::nullopt;
    const int64_t early = *wake - kComebackLeadMs;
    // As the clock ends, a lead already begun is cut short: for a ring 30 s away, the early start
    // is 30 s past, so the start is set 3 s from now.
    if (!running)
        return std::max(early, now + kComebackSoonestMs);
    // With the ring 90 s away the start stays 30 s ahead; at 65 s it would be only 5 s ahead, so
    // it moves to 5 s after the ring.
    if (early - now > kComebackGuardMs)
        return early;
    return *wake + kComebackAfterRingMs;
}

std::optional<int64_t> ComebackRecheck(std::optional<int64_t> wake, int64_t now)
{
    if (!wake)
        return std::nullopt;
    // The same boundary as in ComebackStart, 70 s before the ring. At exactly that instant the
    // answer has already changed, so only a later one is returned. Keep the two conditions in
    // step.
    const int64_t at = *wake - kComebackLeadMs - kComebackGuardMs;
    return at > now ? std::optional<int64_t>(at) : std::nullopt;
}

wxString SystemdCalendar(int64_t instantMs)
{
    const UtcTime t = ToUtc(instantMs);
    return wxString::Format("%04lld-%02u-%02u %02u:%02u:%02u UTC", static_cast<long long>(t.year), t.month, t.day,
                            t.hour, t.minute, t.second);
}

wxString TaskSchedulerTime(int64_t instantMs)
{
    const UtcTime t = ToUtc(instantMs);
    // The offset is written out because Task Scheduler takes a time without one as local.
    return wxString::Format("%04lld-%02u-%02uT%02u:%02u:%02u+00:00", static_cast<long long>(t.year), t.month, t.day,
                            t.hour, t.minute, t.second);
}

wxString SystemdEscapePath(const wxString& path)
{
    // Simplified first, as systemd does: no empty or "." components, no slash at either end.
    wxString simple;
    // This mode skips empty tokens: "/home//a/./b/" becomes "home/a/b".
    wxStringTokenizer parts(path, "/", wxTOKEN_STRTOK);
    while (parts.HasMoreTokens())
    {
        const wxString part = parts.GetNextToken();
        if (part == ".")
            continue;
        if (!simple.empty())
            simple += '/';
        simple += part;
    }
    if (simple.empty())
        return "-";
    // Escaping works on UTF-8 bytes, so a letter outside ASCII becomes several escapes and the
    // result is pure ASCII.
    const wxScopedCharBuffer utf8 = simple.utf8_str();
    wxString out;
    for (size_t i = 0; i < utf8.length(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(utf8.data()[i]);
        // A real "-" or backslash is escaped, so "a-b/c" gives "a\x2db-c". Every backslash in the
        // result thus begins a four-character escape, which ComebackUnitName relies on when it
        // cuts.
        if (c == '/')
            out += '-';
        else if ((c == '.' && i > 0) || c == ':' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                 (c >= 'A' && c <= 'Z'))
            out += static_cast<char>(c);
        else
            out += wxString::Format("\\x%02x", c);
    }
    return out;
}

wxString ComebackUnitName(const wxString& settingsPath)
{
    const wxString name = "tavrin-" + SystemdEscapePath(settingsPath);
    if (name.length() + kLongestSuffix <= kUnitNameMax)
        return name;
    // "-" and 16 hex digits of the path's hash stand for the cut-off end; an escape is not split.
    size_t keep = kUnitNameMax - kLongestSuffix - 17;
    // keep is 230 here. An escape beginning at 228 would end at 232, so the cut moves back to 228;
    // one at 226 ends at 230 and stays whole.
    const size_t backslash = name.rfind('\\', keep);
    if (backslash != wxString::npos && backslash + 4 > keep)
        keep = backslash;
    // The hash covers the whole path, so long paths with the same beginning still get different
    // names.
    return name.substr(0, keep) + "-" + Hex64(Fnv1a(std::string(settingsPath.utf8_str())));
}

wxString ComebackServiceUnit(const wxString& exePath, const std::vector<std::pair<wxString, wxString>>& env)
{
    // The Linux schedule takes an empty service as a sign that it is not available.
    if (exePath.empty() || HasControlCharacter(exePath))
        return wxString();
    wxString unit = "[Unit]\n"
                    "Description=Tavrin, started again for its next alarm\n"
                    "\n"
                    "[Service]\n"
                    "Type=simple\n"
                    // ":": no environment variable is expanded in the path. systemd refuses a
                    // program whose path holds a quote or a backslash, which env then starts.
                    "ExecStart=:" +
                    (exePath.find_first_of("\"\\") == wxString::npos ? wxString() : wxString("/usr/bin/env ")) +
                    QuoteForUnit(exePath) + "\n";
    for (const auto& [name, value] : env)
    {
        if (HasControlCharacter(name) || HasControlCharacter(value) || name.empty() || name.Find('=') != wxNOT_FOUND)
            continue;
        // The quotes enclose the whole assignment, so a value with spaces stays one word.
        unit += "Environment=" + QuoteForUnit(name + "=" + value) + "\n";
    }
    // A browser the clock opened for a link is the user's: it outlives the clock.
    unit += "KillMode=process\n";
    return unit;
}

wxString ComebackTimerUnit(int64_t startMs)
{
    // The timer names no service: systemd starts the one with the same base name. A full date
    // matches only once. Without AccuracySec, the default of one minute could use up the whole
    // lead before the ring.
    return "[Unit]\n"
           "Description=Starts Tavrin again shortly before its next alarm\n"
           "\n"
           "[Timer]\n"
           "OnCalendar=" +
           SystemdCalendar(startMs) +
           "\n"
           "AccuracySec=1s\n"
           "\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

wxString ComebackTaskName(const wxString& settingsPath)
{
    // Windows paths ignore letter case: one task for the one file, however it is spelled.
    return "Tavrin for its alarms " + Hex64(Fnv1a(std::string(settingsPath.Lower().utf8_str())));
}

wxString ComebackTaskXml(const wxString& exePath, int64_t startMs)
{
    // The Principal id and the Actions Context must match. PT0S lifts the time limit, which would
    // otherwise end a clock left running for days, and the battery settings override defaults that
    // block or stop a task on battery power. The path is escaped because Windows allows "&" in
    // file names.
    return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
           "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
           "  <RegistrationInfo>\n"
           "    <Description>Starts Tavrin again shortly before its next alarm.</Description>\n"
           "  </RegistrationInfo>\n"
           "  <Triggers>\n"
           "    <TimeTrigger>\n"
           "      <StartBoundary>" +
           TaskSchedulerTime(startMs) +
           "</StartBoundary>\n"
           "      <Enabled>true</Enabled>\n"
           "    </TimeTrigger>\n"
           "  </Triggers>\n"
           "  <Principals>\n"
           "    <Principal id=\"Author\">\n"
           "      <LogonType>InteractiveToken</LogonType>\n"
           "      <RunLevel>LeastPrivilege</RunLevel>\n"
           "    </Principal>\n"
           "  </Principals>\n"
           "  <Settings>\n"
           "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
           "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
           "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
           "    <StartWhenAvailable>false</StartWhenAvailable>\n"
           "    <WakeToRun>true</WakeToRun>\n"
           "    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\n"
           "    <Enabled>true</Enabled>\n"
           "  </Settings>\n"
           "  <Actions Context=\"Author\">\n"
           "    <Exec>\n"
           "      <Command>" +
           EscapeXml(exePath) +
           "</Command>\n"
           "    </Exec>\n"
           "  </Actions>\n"
           "</Task>\n";
}
