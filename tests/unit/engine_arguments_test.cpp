/*
 * Checks how the browser engine's command line is put together from the user's own arguments and
 * the program's. MergeBrowserArguments puts the user's first and adds those of ours whose switch
 * is not given yet; --disable-features is the exception, where both lists are joined.
 */
#include "engine_arguments.h"

#include <gtest/gtest.h>

namespace
{

TEST(EngineArguments, TheUsersOwnArgumentsAreKeptAndOursAdded)
{
    struct Case
    {
        const char* user;
        const char* ours;
        const char* merged;
    };
    // Joining feature lists drops repeats: Bar with Bar,Baz gives Bar,Baz. An empty user list must
    // not leave a comma in front.
    const Case cases[] = {
        {"", "--a=1 --b", "--a=1 --b"},
        {"--proxy-server=host:8080", "--a=1", "--proxy-server=host:8080 --a=1"},
        // A switch the user gave wins over ours.
        {"--autoplay-policy=user-gesture-required", "--autoplay-policy=no-user-gesture-required --b",
         "--autoplay-policy=user-gesture-required --b"},
        // The engine reads one feature list: ours go into the user's.
        {"--disable-features=Foo", "--disable-features=Bar,Baz", "--disable-features=Foo,Bar,Baz"},
        {"--disable-features=Bar", "--disable-features=Bar,Baz", "--disable-features=Bar,Baz"},
        {"--disable-features=", "--disable-features=Bar", "--disable-features=Bar"},
        // Quoted values stay one argument; extra blanks go.
        {"  --user-agent=\"My Agent 1.0\"\t --x ", "--a", "--user-agent=\"My Agent 1.0\" --x --a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MergeBrowserArguments(c.user, c.ours), c.merged) << c.user << " + " << c.ours;
}

TEST(EngineArguments, TheClockPageGetsSoundAndTimersOnTime)
{
    // Without a second argument the program's own switches are merged in, the ones a clock needs
    // to ring on time and without a click.
    const wxString merged = MergeBrowserArguments("--disable-features=Foo");
    EXPECT_NE(merged.Find("--autoplay-policy=no-user-gesture-required"), wxNOT_FOUND) << merged;
    EXPECT_NE(merged.Find("--disable-background-timer-throttling"), wxNOT_FOUND) << merged;
    EXPECT_NE(merged.Find("--disable-features=Foo,IntensiveWakeUpThrottling"), wxNOT_FOUND) << merged;
}

} // anonymous namespace
