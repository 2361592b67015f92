/*
 * Builds and rewrites page addresses as text. MakePageUrl chooses between a named page and the
 * default page with its query, and ResolvePageUrl turns file paths into file URLs.
 * ShowsDefaultPage makes the same choice from the raw arguments, so PageParameter has to step over
 * options and their values itself.
 */
#include "page_address.h"

#include "page_bridge.h"
#include "settings.h"

#include <wx/filename.h>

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
        // A bare plus in a query is commonly read as a space, so "Etc/GMT+3" is written as
        // "Etc/GMT%2B3".
        zone.Replace("+", "%2B");
        query += "&tz=" + zone;
    }
    if (alarmButton)
        query += "&ab=1";
    // Each key was added with a leading "&"; Mid(1) drops the first, giving "?tz=UTC&ab=1".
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
    // The fragment is cut off first, so that a "?" inside it is not taken for the start of the
    // query.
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
    // The null escape character turns off wxSplit's default backslash escaping. With zone "UTC",
    // "a=1&tz=X&b=2&tz=Y" comes out as "a=1&tz=UTC&b=2".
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
        // A lone "-" counts as a parameter, and so does anything after "--", even with a leading
        // dash.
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
    // Zone and alarm button would change only the query, which the comparison ignores, so empty
    // values do.
    return IsDefaultPageUrl(MakePageUrl(named, wxString(), false));
}
