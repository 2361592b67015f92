/*
 * Tests how the address of the shown page is built and judged. MakePageUrl gives the default page
 * with its query or a named page as ResolvePageUrl reads it, and WithTimeZone swaps the zone in an
 * address already in use. IsDefaultPageUrl, ShowsDefaultPage and IsClockPageAddress then decide
 * what counts as the program's own page. While a TempDir lives, its path serves as the program's
 * folder, so the tests that expect paths below it create one first.
 */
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

    // The plus sign must be written as %2B, at each place it occurs, because query parsers
    // commonly read a bare plus as a space. The slash stays as it is. An empty zone and a button
    // that is off leave out their parts, and with neither there is no question mark.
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

    // Text with "://" and the lower-case about:blank pass through unchanged. The rest are paths:
    // relative ones start at the program's folder, "~" is the home folder, and "." and ".." are
    // worked out, so pages/./sub/../clock.html ends as pages/clock.html.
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
        // The zone and the button are set on purpose: a named page must come out without them,
        // even html/index.html, which is the default page under its own name.
        EXPECT_EQ(MakePageUrl(c.named, "Etc/GMT+5", true), c.expected) << c.named;
    }
}

TEST(PageAddress, RelativePathsCountFromTheProgramNotTheCurrentFolder)
{
    TempDir dir;
    const wxString before = wxGetCwd();
    // With "/" as the current folder, a path wrongly resolved against it would come out as
    // /pages/clock.html and fail.
    wxSetWorkingDirectory("/");
    // wxFileName takes the last part of the path as a file name, so GetPath gives the parent of
    // the temporary folder, which is where the leading ".." leads.
    EXPECT_EQ(ResolvePageUrl("../x/../pages/clock.html"),
              FileUrl(wxFileName(dir.Path()).GetPath() + "/pages/clock.html"));
    EXPECT_EQ(ResolvePageUrl("pages/clock.html"), FileUrl(dir.Path() + "/pages/clock.html"));
    // The current folder belongs to the whole process, so later tests would inherit the change.
    wxSetWorkingDirectory(before);
}

} // anonymous namespace

namespace
{

TEST(PageAddress, TheZonePickedLastGoesIntoTheAddressReloadsLoad)
{
    const wxString page = "file:///opt/t/html/index.html";
    // An existing tz keeps its place, a missing one goes to the end, and an empty zone removes it
    // along with a question mark left bare. tz without a value counts as tz, a second tz is
    // dropped, and tzx and xtz are other names that must stay. The fragment remains last.
    const struct
    {
        wxString url;
        const char* zone;
        wxString expected;
    } cases[] = {
        {page, "Asia/Tokyo", page + "?tz=Asia/Tokyo"},
        {page + "?tz=Europe/Paris&ab=1", "Asia/Tokyo", page + "?tz=Asia/Tokyo&ab=1"},
        {page + "?ab=1", "Etc/GMT+5", page + "?ab=1&tz=Etc/GMT%2B5"},
        {page + "?tz=Europe/Paris&ab=1", "", page + "?ab=1"},
        {page + "?tz=Europe/Paris", "", page},
        {page, "", page},
        {page + "?tz&ab=1", "UTC", page + "?tz=UTC&ab=1"},
        {page + "?tz=A&tz=B", "UTC", page + "?tz=UTC"},
        {page + "?tzx=1&xtz=2", "UTC", page + "?tzx=1&xtz=2&tz=UTC"},
        {page + "?tz=Europe/Paris#top", "UTC", page + "?tz=UTC#top"},
        {page + "?", "UTC", page + "?tz=UTC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithTimeZone(c.url, c.zone), c.expected) << c.url << " + " << c.zone;
}

TEST(PageAddress, OnlyTheProgramsOwnPageIsTheDefaultPage)
{
    TempDir dir;
    const wxString page = FileUrl(dir.Path() + "/html/index.html");
    // The query plays no part in the comparison, and the path must match in full: index.html
    // directly in the program's folder is another page.
    EXPECT_TRUE(IsDefaultPageUrl(page));
    EXPECT_TRUE(IsDefaultPageUrl(page + "?tz=UTC&ab=1"));
    EXPECT_TRUE(IsDefaultPageUrl(MakePageUrl("", "UTC", true)));
    EXPECT_TRUE(IsDefaultPageUrl(MakePageUrl("html/index.html", "", false)));
    EXPECT_FALSE(IsDefaultPageUrl(MakePageUrl("html/other.html", "", false)));
    EXPECT_FALSE(IsDefaultPageUrl(MakePageUrl("https://example.org/html/index.html", "", false)));
    EXPECT_FALSE(IsDefaultPageUrl(FileUrl(dir.Path() + "/index.html")));
}

} // anonymous namespace

namespace
{

TEST(PageAddress, EngineSettingsOnlyForTheProgramsOwnPage)
{
    TempDir dir;
    const wxString own = FileUrl(dir.Path() + "/html/index.html");
    // The first argument that is no option names the page. The value after -z or --timezone is not
    // a page, even if it looks like one, while "--" ends the options so that -odd.html is. A page
    // among the arguments wins over the url entry, whose surrounding blanks are ignored; one of
    // blanks alone counts as empty.
    const struct
    {
        std::vector<wxString> args;
        const char* urlEntry;
        bool ownPage;
    } cases[] = {
        {{}, "", true},
        {{"-f", "-z", "Asia/Tokyo"}, "", true},
        {{"--timezone", "pages/a.html"}, "", true},
        {{"-zAsia/Tokyo", "--fullscreen"}, "  ", true},
        {{"https://example.org/"}, "", false},
        {{"-f", "pages/clock.html"}, "", false},
        {{"--", "-odd.html"}, "", false},
        {{}, " https://example.org/ ", false},
        {{}, "pages/clock.html", false},
        {{"-z", "UTC"}, "pages/clock.html", false},
        {{"html/index.html"}, "pages/clock.html", true},
        {{own + "?tz=UTC"}, "", true},
        {{}, "html/index.html", true},
    };
    for (const auto& c : cases)
    {
        // Collects the arguments for the failure message.
        wxString shown;
        for (const wxString& a : c.args)
            shown += a + " ";
        EXPECT_EQ(ShowsDefaultPage(c.args, c.urlEntry), c.ownPage) << shown << "| url=" << c.urlEntry;
    }
}

TEST(PageAddress, OnlyTheClockPageMayUseTheChannel)
{
    // A file page must be the same file, compared without query and fragment and with %2E read as
    // a dot. For http, scheme, host and port must agree while the path is free; the host ignores
    // case and a missing port means 80. Hosts are compared whole: a longer name that begins with
    // the expected one does not match, and text before an @ is not the host.
    const struct
    {
        const char* shown;
        const char* page;
        bool allowed;
    } cases[] = {
        {"file:///opt/t/html/index.html", "file:///opt/t/html/index.html?tz=UTC&ab=1", true},
        {"file:///opt/t/html/index.html#alarms", "file:///opt/t/html/index.html", true},
        {"file:///opt/t/html/index%2Ehtml", "file:///opt/t/html/index.html", true},
        {"file:///opt/t/html/other.html", "file:///opt/t/html/index.html", false},
        {"https://evil.example/", "file:///opt/t/html/index.html", false},
        {"http://127.0.0.1:8080/clock/?q", "http://127.0.0.1:8080/clock/", true},
        {"http://127.0.0.1:8080/elsewhere", "http://127.0.0.1:8080/clock/", true},
        {"http://127.0.0.1:8081/clock/", "http://127.0.0.1:8080/clock/", false},
        {"https://127.0.0.1:8080/clock/", "http://127.0.0.1:8080/clock/", false},
        {"http://Example.ORG/a", "http://example.org:80/b", true},
        {"http://example.org.evil.net/", "http://example.org/", false},
        {"http://example.org@evil.net/", "http://example.org/", false},
        {"file:///opt/t/html/index.html", "http://example.org/", false},
        {"about:blank", "about:blank", true},
        {"about:blank", "file:///opt/t/html/index.html", false},
        {"", "file:///opt/t/html/index.html", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsClockPageAddress(c.shown, c.page), c.allowed) << c.shown << " vs " << c.page;
}

} // anonymous namespace
