/*
 * Builds the address of the clock page and decides whether another address still counts as that
 * page. A named address goes through ResolvePageUrl, otherwise the default page gets its options
 * as a query. IsClockPageAddress is the shared test: IsDefaultPageUrl, ShowsDefaultPage and
 * JudgeNavigation rest on it, and it compares files by path and web addresses by origin. The
 * functions keep no state, so they can be called in any order.
 */
#include "page_address.h"

#include "settings.h"

#include <wx/filename.h>

namespace
{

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

// Splits an address into lower-case scheme, lower-case host and port, and fails only when no
// scheme stands before "://". The port stays empty when none is given and the scheme has no
// default here. Expects a fresh origin, since a port left from an earlier call would be kept.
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
    // A user name and password are no part of the origin. The last "@" ends them, so the host
    // compared is what follows it.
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
    // With the default filled in, an https address that spells out port 443 equals one that leaves
    // it out.
    if (origin.port.empty())
    {
        if (origin.scheme == "http" || origin.scheme == "ws")
            origin.port = "80";
        else if (origin.scheme == "https" || origin.scheme == "wss")
            origin.port = "443";
    }
    return true;
}

} // anonymous namespace

wxString GetDefaultPageUrl()
{
    wxFileName page(GetExeDir(), "index.html", wxPATH_NATIVE);
    page.AppendDir("html");
    return wxFileName::FileNameToURL(page);
}

wxString ResolvePageUrl(const wxString& url)
{
    if (url.Find("://") != wxNOT_FOUND)
        return url;
    if (url.StartsWith("about:"))
        return url;

    wxFileName path(url, wxPATH_NATIVE);
    // Relative paths start from the executable's directory, not the current one, so the result
    // does not depend on where the program was started.
    path.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE, GetExeDir(), wxPATH_NATIVE);
    return wxFileName::FileNameToURL(path);
}

wxString MakePageUrl(const wxString& namedUrl, const wxString& timeZone, bool alarmButton)
{
    if (!namedUrl.empty())
        return ResolvePageUrl(namedUrl);

    wxString url = GetDefaultPageUrl();
    wxString query;
    if (!timeZone.empty())
    {
        wxString zone = timeZone;
        // A bare "+" in a query is commonly read as a space, which would spoil a zone such as
        // Etc/GMT+1.
        zone.Replace("+", "%2B");
        query += "&tz=" + zone;
    }
    if (alarmButton)
        query += "&ab=1";
    // Each option was added with a leading "&"; Mid(1) drops the first, so "&tz=UTC&ab=1" ends up
    // as "?tz=UTC&ab=1".
    if (!query.empty())
        url += "?" + query.Mid(1);
    return url;
}

bool IsDefaultPageUrl(const wxString& url)
{
    return IsClockPageAddress(url, GetDefaultPageUrl());
}

wxString WithTimeZone(const wxString& url, const wxString& zone)
{
    // The fragment is cut off first, because a "?" after the "#" belongs to the fragment and
    // starts no query.
    const size_t hash = url.find('#');
    const wxString fragment = hash == wxString::npos ? wxString() : url.substr(hash);
    const wxString withoutFragment = url.substr(0, hash);
    const size_t mark = withoutFragment.find('?');
    const wxString base = withoutFragment.substr(0, mark);
    const wxString query = mark == wxString::npos ? wxString() : withoutFragment.substr(mark + 1);

    wxString value = zone;
    value.Replace("+", "%2B");
    wxString rebuilt;
    bool placed = false;
    // The '\0' turns off wxSplit's escape character, which would otherwise be a backslash and
    // could keep a "&" from separating. With zone Etc/GMT+1, "a=1&tz=UTC&b=2" becomes
    // "a=1&tz=Etc/GMT%2B1&b=2".
    for (const wxString& key : wxSplit(query, '&', '\0'))
    {
        if (key.empty())
            continue;
        wxString part = key;
        if (key == "tz" || key.StartsWith("tz="))
        {
            // One tz only: a second one would be read in place of the new zone.
            if (placed || zone.empty())
                continue;
            part = "tz=" + value;
            placed = true;
        }
        rebuilt += (rebuilt.empty() ? "" : "&") + part;
    }
    if (!placed && !zone.empty())
        rebuilt += (rebuilt.empty() ? "tz=" : "&tz=") + value;
    return base + (rebuilt.empty() ? wxString() : "?" + rebuilt) + fragment;
}

wxString PageParameter(const std::vector<wxString>& args)
{
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const wxString& arg = args[i];
        // A lone "-" is a parameter, not a switch, and after "--" even an argument that begins
        // with "-" is one.
        if (optionsEnded || arg == "-" || !arg.StartsWith("-"))
            return arg;
        if (arg == "--")
            optionsEnded = true;
        // The zone option takes the next argument as its value when it has none of its own.
        else if (arg == "-z" || arg == "--timezone")
            ++i;
    }
    return wxString();
}

bool ShowsDefaultPage(const std::vector<wxString>& args, const wxString& urlEntry)
{
    wxString named = PageParameter(args);
    if (named.empty())
        named = wxString(urlEntry).Trim(true).Trim(false);
    // With nothing named, MakePageUrl returns the default page, so the answer is true. Zone and
    // alarm button can be left out because the comparison ignores the query.
    return IsDefaultPageUrl(MakePageUrl(named, wxString(), false));
}

bool IsClockPageAddress(const wxString& shownUrl, const wxString& pageUrl)
{
    const wxString shown = WithoutQueryAndFragment(shownUrl);
    const wxString page = WithoutQueryAndFragment(pageUrl);

    // The kind of page decides the comparison. Files are compared by full path, as they have no
    // host to tell them apart.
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
    // The clock page is tested before the web schemes; otherwise a link within a clock page served
    // over http would open in the browser.
    if (!byUser || target == "about:blank" || IsClockPageAddress(target, pageUrl))
        return NavigationVerdict::Load;
    const wxString lower = target.Lower();
    if (lower.StartsWith("http://") || lower.StartsWith("https://"))
        return NavigationVerdict::OpenInBrowser;
    return NavigationVerdict::Ignore;
}
