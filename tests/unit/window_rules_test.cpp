// Rules the clock window follows that need no window: where navigations go, how often a page
// whose engine ended is loaded again.
#include "page_bridge.h"
#include "reload_budget.h"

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

} // anonymous namespace
