#include "page_address.h"
#include "settings.h"
#include "test_support.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

namespace
{

// A file URL as the platform writes it: "file:///dir/x", or "file:///C:/dir/x" on Windows.
wxString FileUrl(wxString path)
{
#ifdef __WINDOWS__
    path.Replace("\\", "/");
    return "file:///" + path;
#else
    return "file://" + path;
#endif
}

TEST(PageAddress, DefaultPageAndItsQuery)
{
    TempDir dir;
    const wxString page = FileUrl(dir.Path() + "/html/index.html");
    EXPECT_EQ(GetDefaultPageUrl(), page);

    const struct
    {
        const char* zone;
        bool alarmButton;
        wxString expected;
    } cases[] = {
        {"", false, page},
        {"America/Chicago", false, page + "?tz=America/Chicago"},
        {"", true, page + "?ab=1"},
        {"Etc/GMT+5", true, page + "?tz=Etc/GMT%2B5&ab=1"},
        {"A+B+C", false, page + "?tz=A%2BB%2BC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakePageUrl("", c.zone, c.alarmButton), c.expected) << c.zone << " " << c.alarmButton;
}

TEST(PageAddress, NamedAddressesGetNoQuery)
{
    TempDir dir;
    const wxString base = FileUrl(dir.Path());
    const wxString home = wxGetHomeDir();

    const struct
    {
        wxString named;
        wxString expected;
    } cases[] = {
        {"https://example.org/clock?x=1#y", "https://example.org/clock?x=1#y"},
        {"weird://anything at all", "weird://anything at all"},
        {"about:blank", "about:blank"},
#ifndef __WINDOWS__
        // Windows reads "NAME:" as a volume; a colon cannot be in its file names anyway.
        {"ABOUT:BLANK", base + "/ABOUT:BLANK"},
        {"mailto:x", base + "/mailto:x"},
#endif
        {"html/index.html", base + "/html/index.html"},
        {"pages/./sub/../clock.html", base + "/pages/clock.html"},
#ifndef __WINDOWS__
        {"/opt/clock/page.html", "file:///opt/clock/page.html"},
        {"~/clock.html", "file://" + home + "/clock.html"},
#endif
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ResolvePageUrl(c.named), c.expected) << c.named;
        EXPECT_EQ(MakePageUrl(c.named, "Etc/GMT+5", true), c.expected) << c.named;
    }
}

TEST(PageAddress, RelativePathsCountFromTheProgramNotTheCurrentFolder)
{
    TempDir dir;
    const wxString before = wxGetCwd();
    wxSetWorkingDirectory("/");
    EXPECT_EQ(ResolvePageUrl("../x/../pages/clock.html"),
              FileUrl(wxFileName(dir.Path()).GetPath() + "/pages/clock.html"));
    EXPECT_EQ(ResolvePageUrl("pages/clock.html"), FileUrl(dir.Path() + "/pages/clock.html"));
    wxSetWorkingDirectory(before);
}

} // anonymous namespace
