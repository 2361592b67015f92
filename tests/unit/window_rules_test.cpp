// Rules the clock window follows that need no window: where navigations go, how often a page
// whose engine ended is loaded again, where the first window goes.
#include "page_address.h"
#include "reload_budget.h"
#include "window_fit.h"

#include <gtest/gtest.h>

namespace
{

TEST(Navigation, OnlyThePageOwnDocumentsLoadAndUserLinksGoToTheBrowser)
{
    const char* const file = "file:///opt/t/html/index.html?tz=UTC";
    const char* const web = "https://clock.example/face/?x=1";
    const struct
    {
        const char* target;
        const char* page;
        bool byUser;
        NavigationVerdict verdict;
    } cases[] = {
        {"file:///opt/t/html/index.html", file, true, NavigationVerdict::Load},
        {"file:///opt/t/html/index.html#alarms", file, true, NavigationVerdict::Load},
        {"about:blank", file, false, NavigationVerdict::Load},
        {"file:///opt/t/html/help.html", file, true, NavigationVerdict::Ignore},
        {"file:///home/u/Pictures/cat.png", file, true, NavigationVerdict::Ignore}, // a dropped file
        {"https://example.org/news", file, true, NavigationVerdict::OpenInBrowser},
        {"HTTP://example.org/", file, true, NavigationVerdict::OpenInBrowser},
        {"mailto:a@example.org", file, true, NavigationVerdict::Ignore},
        {"javascript:alert(1)", file, true, NavigationVerdict::Ignore},
        {"https://clock.example/other/page", web, true, NavigationVerdict::Load},
        {"https://clock.example:443/", web, true, NavigationVerdict::Load},
        {"https://clock.example:8443/", web, true, NavigationVerdict::OpenInBrowser},
        {"http://clock.example/face/", web, true, NavigationVerdict::OpenInBrowser},
        {"https://ads.example/frame", web, false, NavigationVerdict::Load}, // the page's own frames and scripts
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeNavigation(c.target, c.page, c.byUser), c.verdict) << c.target << " from " << c.page;
}

TEST(ReloadBudget, ThreeAMinuteThenWaitsForTheOldestToAge)
{
    ReloadBudget budget;
    EXPECT_EQ(budget.Ask(1000), 0);
    EXPECT_EQ(budget.Ask(2000), 0);
    EXPECT_EQ(budget.Ask(30000), 0);
    EXPECT_EQ(budget.Ask(30001), 30999); // until a minute after the first
    EXPECT_EQ(budget.Ask(60999), 1);
    EXPECT_EQ(budget.Ask(61000), 0);
    EXPECT_EQ(budget.Ask(61500), 500); // now the second is the oldest
    EXPECT_EQ(budget.Ask(200000), 0);  // a quiet spell restores the whole budget
    EXPECT_EQ(budget.Ask(200001), 0);
    EXPECT_EQ(budget.Ask(200002), 0);
    EXPECT_GT(budget.Ask(200003), 0);
}

TEST(FirstWindow, KeepsItsSizeWhereItFitsAndTakesTheWorkAreaWhereItDoesNot)
{
    const struct
    {
        const char* screen;
        wxSize wanted;
        wxRect area;
        wxRect placed;
    } cases[] = {
        {"1920 x 1080", {1100, 820}, {0, 0, 1920, 1080}, {410, 130, 1100, 820}},
        {"with a top panel", {1100, 820}, {0, 32, 1920, 1048}, {410, 146, 1100, 820}},
        {"640 x 480", {1100, 820}, {0, 0, 640, 480}, {0, 0, 640, 480}},
        {"too narrow only", {1100, 820}, {0, 0, 1024, 1080}, {0, 130, 1024, 820}},
        {"too low only, second monitor", {1100, 820}, {1920, 0, 1280, 720}, {2010, 0, 1100, 720}},
        {"exactly the size", {1100, 820}, {0, 0, 1100, 820}, {0, 0, 1100, 820}},
        {"at 2x", {2200, 1640}, {0, 0, 2560, 1440}, {180, 0, 2200, 1440}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitWindowRect(c.wanted, c.area), c.placed) << c.screen;
    // Without a work area the wanted size stays, for the window manager to place.
    EXPECT_EQ(FitWindowRect({1100, 820}, wxRect()).GetSize(), wxSize(1100, 820));
}

} // anonymous namespace
