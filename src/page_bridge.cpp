#include "page_bridge.h"

#include "settings.h"

#include <wx/filename.h>

#include <map>

namespace
{

// The longest alarms list, and the longest value of one of the page's own entries.
constexpr size_t kMaxAlarmsLength = 32767;

wxString WithoutQueryAndFragment(const wxString& url)
{
    const size_t end = url.find_first_of("?#");
    return end == wxString::npos ? url : url.substr(0, end);
}

struct Origin
{
    wxString scheme;
    wxString host;
    wxString port;
};

bool ParseOrigin(const wxString& url, Origin& origin)
{
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == wxString::npos || schemeEnd == 0)
        return false;
    origin.scheme = url.substr(0, schemeEnd).Lower();
    wxString authority = url.substr(schemeEnd + 3);
    const size_t authorityEnd = authority.find_first_of("/?#");
    if (authorityEnd != wxString::npos)
        authority.erase(authorityEnd);
    const size_t at = authority.rfind('@');
    if (at != wxString::npos)
        authority.erase(0, at + 1);

    // A bracketed IPv6 host may hold colons of its own.
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    if (colon != wxString::npos && (bracket == wxString::npos || colon > bracket))
    {
        origin.host = authority.substr(0, colon).Lower();
        origin.port = authority.substr(colon + 1);
    }
    else
    {
        origin.host = authority.Lower();
    }
    if (origin.port.empty())
    {
        if (origin.scheme == "http" || origin.scheme == "ws")
            origin.port = "80";
        else if (origin.scheme == "https" || origin.scheme == "wss")
            origin.port = "443";
    }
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

} // anonymous namespace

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
        case '<':
            quoted += "\\x3c";
            break;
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
        actions.RunScript("window.tavrinAlarms && window.tavrinAlarms(" + QuoteForScript(ReadAlarms()) + ")");
    }
    else if (text.StartsWith("alarms:", &payload))
    {
        if (payload.length() <= kMaxAlarmsLength && payload.StartsWith("["))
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
            SaveTimeZone(payload);
            actions.TimeZoneStored(payload);
        }
    }
    else if (text == "getstore")
    {
        actions.RunScript("window.tavrinStore && window.tavrinStore(" +
                          QuoteForScript(PageEntriesAsJson(ReadPageEntries())) + ")");
    }
    else if (text.StartsWith("store:", &payload))
    {
        const size_t equals = payload.find('=');
        if (equals == wxString::npos)
            return;
        const wxString key = payload.substr(0, equals);
        const wxString value = payload.substr(equals + 1);
        if (IsValidPageKey(key) && value.length() <= kMaxAlarmsLength && CanStoreText(value))
            SavePageEntry(key, value);
    }
    else if (text.StartsWith("unstore:", &payload))
    {
        if (IsValidPageKey(payload))
            RemovePageEntry(payload);
    }
}

bool IsClockPageAddress(const wxString& shownUrl, const wxString& pageUrl)
{
    const wxString shown = WithoutQueryAndFragment(shownUrl);
    const wxString page = WithoutQueryAndFragment(pageUrl);

    if (page.Lower().StartsWith("file:"))
    {
        if (!shown.Lower().StartsWith("file:"))
            return false;
        const wxFileName shownFile = wxFileName::URLToFileName(shown);
        const wxFileName pageFile = wxFileName::URLToFileName(page);
        return shownFile.GetFullPath() == pageFile.GetFullPath();
    }

    Origin shownOrigin, pageOrigin;
    if (ParseOrigin(page, pageOrigin))
    {
        return ParseOrigin(shown, shownOrigin) && shownOrigin.scheme == pageOrigin.scheme &&
               shownOrigin.host == pageOrigin.host && shownOrigin.port == pageOrigin.port;
    }
    // Anything else, such as about:blank, must be the very same address.
    return shown == page;
}

NavigationVerdict JudgeNavigation(const wxString& target, const wxString& pageUrl, bool byUser)
{
    if (!byUser || target == "about:blank" || IsClockPageAddress(target, pageUrl))
        return NavigationVerdict::Load;
    const wxString lower = target.Lower();
    if (lower.StartsWith("http://") || lower.StartsWith("https://"))
        return NavigationVerdict::OpenInBrowser;
    return NavigationVerdict::Ignore;
}
