// A seeded random loop over message dispatch with the settings in a temporary folder.
// Usage: tavrin_fuzz [messages] [seed]. Every message must leave a tavrin.ini that parses
// and holds the last list and zone that passed their checks.
#include "page_bridge.h"
#include "settings.h"
#include "settings_text.h"
#include "test_support.h"

#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/wfstream.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <random>
#include <stdexcept>

namespace
{

// Stands in for the window: it counts the calls and aborts the process on arguments that message
// checks should have stopped, so a bad value ends the run at the message that caused it.
struct Quiet : PageActions
{
    long calls = 0;
    void ToggleFullScreen() override { ++calls; }
    void ExitFullScreen() override { ++calls; }
    void RunScript(const wxString&) override { ++calls; }
    void RingAlarm() override { ++calls; }
    void WakeAt(std::optional<int64_t> instant) override
    {
        ++calls;
        // No instant means there is nothing to wake for; a given one must lie from 1 to
        // kLastWakeInstant.
        if (instant && (*instant <= 0 || *instant > kLastWakeInstant))
            std::abort();
    }
    void NoticeRing(const RingNotice& notice) override
    {
        ++calls;
        // An empty title withdraws the notice and needs no labels, but a notice with a title must
        // have a stop label.
        if (!notice.title.empty() && notice.stop.empty())
            std::abort();
    }
    void SetStartWithComputer(bool) override { ++calls; }
    void ReportStartWithComputer() override { ++calls; }
};

const char* const kSeeds[] = {"fullscreen",
                              "exitfullscreen",
                              "getalarms",
                              "alarms:[]",
                              "alarm",
                              "timezone:UTC",
                              "timezone:Etc/GMT+5",
                              "alarms:[{\"a\":1}]",
                              "timezone:",
                              "alarms:",
                              "wake:1765843200000",
                              "wake:",
                              "ring:07:00\nWork\nStop\nSnooze",
                              "autostart:1",
                              "dialog:1"};

// What the dispatcher must store, worked out here apart from its own checks so that a fault in
// them shows. The file holds UTF-8 text: a list can be kept when it comes back from UTF-8
// unchanged and holds no NUL; its length is its count of code points (UTF-8 lead bytes).
struct ListVerdict
{
    size_t length;
    bool storable;
};

ListVerdict JudgeList(const wxString& list)
{
    const wxScopedCharBuffer utf8 = list.utf8_str();
    if (list.empty())
        return {0, true};
    if (utf8.length() == 0 || wxString::FromUTF8(utf8.data(), utf8.length()) != list)
        return {list.length(), false};
    size_t leads = 0;
    for (size_t i = 0; i < utf8.length(); ++i)
        leads += (static_cast<unsigned char>(utf8.data()[i]) & 0xC0) != 0x80;
    return {leads, std::memchr(utf8.data(), 0, utf8.length()) == nullptr};
}

// A zone: at most 64 characters, each an ASCII letter or digit, one of "+-/_", or a letter or
// digit of another script (asked of the C++ locale, not of the C library's iswalnum).
bool JudgeZone(const wxString& zone)
{
    // MinGW's library knows no named locale; its classic one still asks the C runtime, which
    // classifies every wide character.
    static const std::locale utf8 = []
    {
        try
        {
            return std::locale("C.UTF-8");
        }
        catch (const std::runtime_error&)
        {
            return std::locale::classic();
        }
    }();
    size_t count = 0;
    for (const wxUniChar c : zone)
    {
        const auto v = c.GetValue();
        ++count;
        const bool ascii = (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9') || v == '+' ||
                           v == '-' || v == '/' || v == '_';
        if (!ascii && (v < 0x80 || !std::isalnum(static_cast<wchar_t>(v), utf8)))
            return false;
    }
    return count <= 64;
}

// Zones whose answer is known, tried among the random ones, and checked against JudgeZone too.
struct KnownZone
{
    const wchar_t* zone;
    bool valid;
};
const KnownZone kKnownZones[] = {
    {L"Europe/Paris", true},
    {L"America/Argentina/Buenos_Aires", true},
    {L"Etc/GMT+5", true},
    {L"Etc/GMT-14", true},
    {L"", true},
    {L"Stra\u00dfe/Z\u00fcrich", true},
    {L"\u65e5\u672c/\u6771\u4eac", true},
    {L"Asia/\u0663\u0664", true},
    {L"0123456789012345678901234567890123456789012345678901234567890123", true},
    {L"01234567890123456789012345678901234567890123456789012345678901234", false},
    {L"Europe/Paris ", false},
    {L" Europe/Paris", false},
    {L"Europe.Paris", false},
    {L"Europe\\Paris", false},
    {L"Europe/Par\u00a0is", false},
    {L"Europe/Paris\u2028", false},
    {L"Europe/Paris\u00b7", false},
    {L"Europe/Paris\n", false},
    {L"UTC:", false},
    {L"\U0001F600", false},
};

// Builds up to maxLength characters, each from one of four equally likely groups: ASCII,
// characters special to settings files and scripts, the rest of the 16-bit range, and the planes
// beyond it.
wxString RandomText(std::mt19937& random, size_t maxLength)
{
    wxString text;
    const size_t length = std::uniform_int_distribution<size_t>(0, maxLength)(random);
    for (size_t i = 0; i < length; ++i)
    {
        int c;
        switch (std::uniform_int_distribution<int>(0, 3)(random))
        {
        case 0:
            c = std::uniform_int_distribution<int>(0, 0x7f)(random);
            break;
        case 1:
            // The literal has 19 characters, so index 19 picks its terminating NUL, which is
            // wanted here too.
            c = "[]{}\"'\\\n\r=;#$%/+-_ "[std::uniform_int_distribution<int>(0, 19)(random)];
            break;
        case 2:
            c = std::uniform_int_distribution<int>(0x80, 0xffff)(random);
            break;
        default:
            c = std::uniform_int_distribution<int>(0x10000, 0x10ffff)(random);
        }
        // Surrogate code points are not characters by themselves, so they are swapped for a plain
        // letter.
        if (c >= 0xd800 && c <= 0xdfff)
            c = 'x';
        text += wxUniChar(c);
    }
    return text;
}

// Takes one seed and makes up to four edits. With no edits the seed goes out as it is, so valid
// commands keep coming between the damaged ones.
wxString Mutate(std::mt19937& random)
{
    wxString text = kSeeds[std::uniform_int_distribution<size_t>(0, std::size(kSeeds) - 1)(random)];
    const int edits = std::uniform_int_distribution<int>(0, 4)(random);
    for (int i = 0; i < edits; ++i)
    {
        // The position may equal the length: an insertion then appends, while erasing and
        // replacing do nothing.
        const size_t at = std::uniform_int_distribution<size_t>(0, text.length())(random);
        switch (std::uniform_int_distribution<int>(0, 3)(random))
        {
        case 0:
            text.insert(at, RandomText(random, 8));
            break;
        case 1:
            if (at < text.length())
                text.erase(at, 1);
            break;
        case 2:
            text += RandomText(random, 64);
            break;
        default:
            if (at < text.length())
                text[at] = wxUniChar(std::uniform_int_distribution<int>(1, 0x7f)(random));
        }
    }
    return text;
}

} // anonymous namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    wxInitializer initializer;
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1;
    std::mt19937 random(seed);

    TempDir dir;
    LogCapture log;
    Quiet actions;
    // "<none>" can be neither a stored list nor a valid zone.
    wxString lastList = "<none>", lastZone = "<none>";
    long saves = 0, refusedNul = 0;
    for (long i = 0; i < count; ++i)
    {
        wxString message = std::uniform_int_distribution<int>(0, 1)(random) ? Mutate(random) : RandomText(random, 80);
        // Now and then a list near the size limit.
        if (i % 5000 == 0)
            message = "alarms:[" + RandomText(random, 0) + wxString('x', 32766 + (i / 5000) % 3 - 1);
        const KnownZone* known = nullptr;
        if (i % 97 == 0)
        {
            known = &kKnownZones[(i / 97) % std::size(kKnownZones)];
            message = "timezone:" + wxString(known->zone);
            if (JudgeZone(known->zone) != known->valid)
            {
                std::fprintf(stderr, "the reference gets the known zone [%s] wrong\n",
                             static_cast<const char*>(wxString(known->zone).utf8_str()));
                return 1;
            }
        }

        DispatchPageMessage(message, actions);
        wxString payload;
        if (message.StartsWith("alarms:", &payload) && payload.StartsWith("["))
        {
            const ListVerdict verdict = JudgeList(payload);
            if (verdict.length <= 32767)
            {
                if (verdict.storable)
                    lastList = payload, ++saves;
                else
                    ++refusedNul;
            }
        }
        else if (message.StartsWith("timezone:", &payload) && (known ? known->valid : JudgeZone(payload)))
            lastZone = payload, ++saves;

        // Reading the file back is what costs: do it often early on, then now and then.
        if (i < 2000 || i % 997 == 0 || i == count - 1)
        {
            wxFileInputStream in(GetSettingsPath());
            if (lastList == "<none>" && lastZone == "<none>")
                continue;
            wxFileConfig config(in);
            config.SetExpandEnvVars(false);
            const wxString list =
                config.HasEntry("/alarms/list") ? config.Read("/alarms/list", "") : wxString("<none>");
            const wxString zone =
                config.HasEntry("/clock/timezone") ? config.Read("/clock/timezone", "") : wxString("<none>");
            if (list != lastList || zone != lastZone || ReadAlarms() != (lastList == "<none>" ? "[]" : lastList))
            {
                std::fprintf(stderr,
                             "message %ld: tavrin.ini does not hold what was saved\n  list [%s] expected [%s]\n  zone "
                             "[%s] expected [%s]\n",
                             i, static_cast<const char*>(list.utf8_str()),
                             static_cast<const char*>(lastList.utf8_str()), static_cast<const char*>(zone.utf8_str()),
                             static_cast<const char*>(lastZone.utf8_str()));
                return 1;
            }
        }
    }
    // The only message expected: a list the file cannot hold (a NUL character, half a surrogate pair).
    if (static_cast<long>(log.messages.size()) != refusedNul)
    {
        std::fprintf(stderr, "%zu log messages for %ld refused lists: %s\n", log.messages.size(), refusedNul,
                     log.messages.empty() ? "" : static_cast<const char*>(log.messages[0].second.utf8_str()));
        return 1;
    }
    std::printf("%ld messages, %ld saves, %ld window calls: 1 passed, 0 failed\n", count, saves, actions.calls);
    return 0;
}
