#include "page_address.h"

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
        zone.Replace("+", "%2B");
        query += "&tz=" + zone;
    }
    if (alarmButton)
        query += "&ab=1";
    if (!query.empty())
        url += "?" + query.Mid(1);
    return url;
}
