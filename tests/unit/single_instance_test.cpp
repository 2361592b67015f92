// One clock per settings file: the claim, the request to come forward, and what a crash leaves.
#include "single_instance.h"
#include "test_support.h"

#include <gtest/gtest.h>

// The claim exists on Linux only; elsewhere every start runs.
#ifdef __linux__
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Role = SingleInstance::Role;

TEST(SingleInstance, SecondStartOnTheSameFileAsksTheFirst)
{
    TempDir dir;
    const wxString ini = dir.File("tavrin.ini");
    SingleInstance first;
    ASSERT_EQ(first.Claim(ini), Role::First);
    EXPECT_FALSE(first.TakeRequests()) << "nobody asked yet";

    SingleInstance second;
    EXPECT_EQ(second.Claim(ini), Role::Second);
    EXPECT_TRUE(first.TakeRequests());
    EXPECT_FALSE(first.TakeRequests()) << "each request counts once";

    // The same file reached another way: through a link to its folder, or with dots.
    ASSERT_EQ(symlink(dir.Path().fn_str(), dir.File("link").fn_str()), 0);
    WriteBytes(ini, "[clock]\n");
    for (const wxString& other : {dir.File("link/tavrin.ini"), dir.Path() + "/./tavrin.ini"})
    {
        SingleInstance again;
        EXPECT_EQ(again.Claim(other), Role::Second) << other;
    }
    EXPECT_TRUE(first.TakeRequests());
}

TEST(SingleInstance, OtherSettingsFilesRunSideBySide)
{
    TempDir a, b;
    SingleInstance first, other;
    EXPECT_EQ(first.Claim(a.File("tavrin.ini")), Role::First);
    EXPECT_EQ(other.Claim(b.File("tavrin.ini")), Role::First);
    EXPECT_NE(SingleInstance::ClaimName("/a/tavrin.ini", 1000), SingleInstance::ClaimName("/b/tavrin.ini", 1000));
    EXPECT_NE(SingleInstance::ClaimName("/a/tavrin.ini", 1000), SingleInstance::ClaimName("/a/tavrin.ini", 1001));
}

TEST(SingleInstance, AClockThatEndedOrCrashedLeavesNothingBehind)
{
    TempDir dir;
    const wxString ini = dir.File("tavrin.ini");
    {
        SingleInstance ended;
        ASSERT_EQ(ended.Claim(ini), Role::First);
    }
    {
        SingleInstance next;
        EXPECT_EQ(next.Claim(ini), Role::First);
    }

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        SingleInstance crashing;
        const char role = crashing.Claim(ini) == Role::First ? 'f' : 'x';
        if (write(ready[1], &role, 1) != 1)
            _exit(2);
        pause();
        _exit(0);
    }
    char role = 0;
    ASSERT_EQ(read(ready[0], &role, 1), 1);
    EXPECT_EQ(role, 'f');
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);

    SingleInstance after;
    EXPECT_EQ(after.Claim(ini), Role::First);
}

} // anonymous namespace
#endif
