// One clock per settings file: the claim, the request to come forward, and what a crash leaves.
#include "settings.h"
#include "single_instance.h"
#include "test_support.h"

#include <wx/filename.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Role = SingleInstance::Role;

// A runtime folder of the test's own, as the session gives each user one.
class RuntimeDir
{
public:
    RuntimeDir()
    {
        const char* old = getenv("XDG_RUNTIME_DIR");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("XDG_RUNTIME_DIR", m_dir.Path().fn_str(), 1);
        // The cache folder, where a claim without a runtime folder goes, is the test's own too.
        const char* cache = getenv("XDG_CACHE_HOME");
        m_hadCache = cache != nullptr;
        if (cache)
            m_oldCache = cache;
        setenv("XDG_CACHE_HOME", m_cache.Path().fn_str(), 1);
    }
    ~RuntimeDir()
    {
        if (m_had)
            setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        if (m_hadCache)
            setenv("XDG_CACHE_HOME", m_oldCache.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
    TempDir m_cache;
    bool m_had = false;
    bool m_hadCache = false;
    std::string m_old;
    std::string m_oldCache;
};

// A clock at work: answers every request from a thread of its own, as its event loop would.
class Answering
{
public:
    explicit Answering(SingleInstance& clock) : m_clock(clock), m_thread([this] { Run(); }) {}
    ~Answering()
    {
        m_stop = true;
        m_thread.join();
    }
    int Raised() const { return m_raised; }

private:
    void Run()
    {
        while (!m_stop)
        {
            pollfd wait{m_clock.RequestFd(), POLLIN, 0};
            if (poll(&wait, 1, 20) > 0)
                m_clock.TakeRequests([this] { ++m_raised; });
        }
    }
    SingleInstance& m_clock;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_raised{0};
    std::thread m_thread;
};

// Runs body in a child process and returns its exit status (or 100 + signal).
template <typename Body> int InChild(Body body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(SingleInstance, SecondStartOnTheSameFileBringsTheFirstForward)
{
    RuntimeDir runtime;
    TempDir dir;
    const wxString ini = dir.File("tavrin.ini");
    WriteBytes(ini, "[clock]\n");
    SingleInstance first;
    ASSERT_EQ(first.Claim(ini), Role::First);
    EXPECT_FALSE(first.TakeRequests()) << "nobody asked yet";
    Answering answering(first);

    // The same file reached another way: through a link to its folder, or with dots.
    ASSERT_EQ(symlink(dir.Path().fn_str(), dir.File("link").fn_str()), 0);
    int asked = 0;
    for (const wxString& other : {ini, dir.File("link/tavrin.ini"), dir.Path() + "/./tavrin.ini"})
    {
        SingleInstance again;
        EXPECT_EQ(again.Claim(other), Role::Second) << other;
        EXPECT_EQ(answering.Raised(), ++asked) << "the first clock came forward before it answered";
    }
}

TEST(SingleInstance, TheSameFileUnderAnotherNameIsNeverClaimedTwice)
{
    RuntimeDir runtime;
    TempDir dir, elsewhere, target;
    const wxString ini = dir.File("tavrin.ini");
    // A link whose file is not there yet: the first start and the save reach it through the link.
    const wxString real = target.File("tavrin.ini");
    ASSERT_EQ(symlink(real.fn_str(), ini.fn_str()), 0);
    SetExeDirForTesting(dir.Path());
    SingleInstance first;
    ASSERT_EQ(first.Claim(ini), Role::First);
    Answering answering(first);
    SaveAlarms("[1]");
    ASSERT_EQ(ReadBytes(real), "[alarms]\nlist=[1]\n");

    // The target that was made meanwhile, reached directly or through the link.
    for (const wxString& other : {real, ini})
    {
        SingleInstance again;
        EXPECT_EQ(again.Claim(other), Role::Second) << other;
    }
    // A hard link in another folder: its socket is another's, but it is the same file, which the
    // first clock still holds after its save put a new file in place.
    const wxString hard = elsewhere.File("tavrin.ini");
    ASSERT_EQ(link(real.fn_str(), hard.fn_str()), 0);
    SingleInstance linked;
    EXPECT_EQ(linked.Claim(hard), Role::NoAnswer);
}

TEST(SingleInstance, OtherSettingsFilesRunSideBySide)
{
    RuntimeDir runtime;
    TempDir a, b;
    SingleInstance first, other;
    EXPECT_EQ(first.Claim(a.File("tavrin.ini")), Role::First);
    EXPECT_EQ(other.Claim(b.File("tavrin.ini")), Role::First);
    EXPECT_NE(SingleInstance::ClaimName("/a/tavrin.ini"), SingleInstance::ClaimName("/b/tavrin.ini"));
    EXPECT_FALSE(wxFileName::Exists(a.File("tavrin.ini"))) << "a start writes no settings file";
}

TEST(SingleInstance, AClockThatHangsIsReportedNotJoined)
{
    RuntimeDir runtime;
    TempDir dir;
    const wxString ini = dir.File("tavrin.ini");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t hung = fork();
    ASSERT_GE(hung, 0);
    if (hung == 0)
    {
        // Claims, then never looks at a request again.
        SingleInstance clock;
        const char role = clock.Claim(ini) == Role::First ? 'f' : 'x';
        if (write(ready[1], &role, 1) != 1)
            _exit(2);
        pause();
        _exit(0);
    }
    char role = 0;
    ASSERT_EQ(read(ready[0], &role, 1), 1);
    EXPECT_EQ(role, 'f');
    for (int start = 0; start < 2; ++start)
    {
        SingleInstance again;
        EXPECT_EQ(again.Claim(ini), Role::NoAnswer) << "start " << start;
    }
    kill(hung, SIGKILL);
    waitpid(hung, nullptr, 0);
    close(ready[0]);
    close(ready[1]);

    // A clock that ended or crashed leaves nothing that stops the next one.
    SingleInstance after;
    EXPECT_EQ(after.Claim(ini), Role::First);
}

// Points an environment variable elsewhere for one test.
class EnvFor
{
public:
    EnvFor(const char* name, const char* value) : m_name(name)
    {
        const char* old = getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvFor()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

struct OtherUserLock
{
    const char* name;
    int command; // F_OFD_SETLK: an open file's lock, as a clock takes; F_SETLK: a process's (lockf)
    short type;
    mode_t mode; // of tavrin.ini
};

const OtherUserLock kOtherUserLocks[] = {
    {"ReadLockOnAReadableFile", F_OFD_SETLK, F_RDLCK, 0644},
    {"ProcessWriteLockOnAFileAllMayWrite", F_SETLK, F_WRLCK, 0666},
    {"OpenFileWriteLockOnAFileAllMayWrite", F_OFD_SETLK, F_WRLCK, 0666},
};

class OtherUser : public testing::TestWithParam<OtherUserLock>
{
};

TEST_P(OtherUser, CannotKeepTheClockFromStarting)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const OtherUserLock& c = GetParam();
    RuntimeDir runtime;
    TempDir dir;
    const wxString ini = dir.File("tavrin.ini");
    WriteBytes(ini, "[clock]\n");
    chmod(ini.fn_str(), c.mode);
    chmod(dir.Path().fn_str(), 0755);
    // Another user that may read (or write) the file holds a lock on all of it.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0)
    {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const int fd = open(ini.fn_str(), c.type == F_RDLCK ? O_RDONLY : O_RDWR);
        struct flock lock
        {
        };
        lock.l_type = c.type;
        const bool held = fd >= 0 && fcntl(fd, c.command, &lock) == 0;
        const char state = held ? 'h' : 'x';
        if (write(ready[1], &state, 1) != 1)
            _exit(2);
        char unused;
        if (read(done[0], &unused, 1) < 0)
            _exit(2);
        _exit(0);
    }
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    EXPECT_EQ(state, 'h');

    {
        SingleInstance clock;
        EXPECT_EQ(clock.Claim(ini), Role::First);
        EXPECT_EQ(clock.Problem(), "");
        // ... and still only one clock, which a second start finds.
        Answering answering(clock);
        EXPECT_EQ(InChild(
                      [&]
                      {
                          SingleInstance again;
                          return static_cast<int>(again.Claim(ini));
                      }),
                  static_cast<int>(Role::Second));
        EXPECT_EQ(answering.Raised(), 1);
    }
    ASSERT_EQ(write(done[1], "x", 1), 1);
    waitpid(other, nullptr, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, OtherUser, testing::ValuesIn(kOtherUserLocks),
                         [](const testing::TestParamInfo<OtherUserLock>& info) { return info.param.name; });

TEST(SingleInstance, WithoutAUsableRuntimeFolderAPrivateOneIsUsed)
{
    RuntimeDir runtime;
    TempDir dir, cache;
    const wxString ini = dir.File("tavrin.ini");
    EnvFor cacheHome("XDG_CACHE_HOME", cache.Path().fn_str());
    std::vector<std::function<void()>> unusable = {[] { unsetenv("XDG_RUNTIME_DIR"); },
                                                   [&] { setenv("XDG_RUNTIME_DIR", "relative/path", 1); },
                                                   [&] { chmod(runtime.Dir().Path().fn_str(), 0755); }};
    if (geteuid() == 0)
        unusable.push_back([&] { ASSERT_EQ(chown(runtime.Dir().Path().fn_str(), 65534, 65534), 0); });
    for (size_t i = 0; i < unusable.size(); ++i)
    {
        setenv("XDG_RUNTIME_DIR", runtime.Dir().Path().fn_str(), 1);
        unusable[i]();
        SingleInstance first;
        ASSERT_EQ(first.Claim(ini), Role::First) << i;
        EXPECT_EQ(first.Problem(), "") << i;
        struct stat st;
        ASSERT_EQ(stat(cache.File("tavrin-runtime").fn_str(), &st), 0) << i;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << i;
        Answering answering(first);
        SingleInstance again;
        EXPECT_EQ(again.Claim(ini), Role::Second) << i;
        EXPECT_EQ(answering.Raised(), 1) << i;
        chmod(runtime.Dir().Path().fn_str(), 0700);
        if (geteuid() == 0)
        {
            ASSERT_EQ(chown(runtime.Dir().Path().fn_str(), geteuid(), getegid()), 0);
        }
    }

    // A start with the session's runtime folder finds a clock that was started without one.
    unsetenv("XDG_RUNTIME_DIR");
    SingleInstance first;
    ASSERT_EQ(first.Claim(ini), Role::First);
    Answering answering(first);
    setenv("XDG_RUNTIME_DIR", runtime.Dir().Path().fn_str(), 1);
    SingleInstance again;
    EXPECT_EQ(again.Claim(ini), Role::Second);
}

TEST(SingleInstance, WithNoPrivateFolderAtAllTheFileItselfIsHeld)
{
    RuntimeDir runtime;
    TempDir dir;
    const wxString ini = dir.File("tavrin.ini");
    unsetenv("XDG_RUNTIME_DIR");
    EnvFor cacheHome("XDG_CACHE_HOME", nullptr);
    EnvFor home("HOME", "/proc/no-such-home");
    SingleInstance first;
    ASSERT_EQ(first.Claim(ini), Role::First);
    EXPECT_TRUE(wxFileName::FileExists(ini)) << "made, empty, to be held";
    SingleInstance again;
    EXPECT_EQ(again.Claim(ini), Role::NoAnswer) << "held, but there is nowhere to ask";

    // A folder that is not the user's own, and nothing else to hold: the clock runs, and says why.
    if (geteuid() != 0)
        return; // only root can give the folder away
    TempDir cache, other;
    EnvFor cacheHere("XDG_CACHE_HOME", cache.Path().fn_str());
    ASSERT_EQ(mkdir(cache.File("tavrin-runtime").fn_str(), 0700), 0);
    ASSERT_EQ(chown(cache.File("tavrin-runtime").fn_str(), 65534, 65534), 0);
    ASSERT_EQ(mkfifo(other.File("tavrin.ini").fn_str(), 0600), 0);
    SingleInstance alone;
    EXPECT_EQ(alone.Claim(other.File("tavrin.ini")), Role::Alone);
    EXPECT_NE(alone.Problem().Find("tavrin.ini"), wxNOT_FOUND) << alone.Problem();
    EXPECT_NE(alone.Problem().Find("is not a folder of this user's own"), wxNOT_FOUND) << alone.Problem();
}

TEST(SingleInstance, TheFirstClockClearsWhatKilledSavesLeft)
{
    RuntimeDir runtime;
    TempDir dir;
    const wxString ini = dir.File("tavrin.ini");
    WriteBytes(ini, "[clock]\n");
    const wxString fresh = dir.File(".tavrin.ini.def456"), other = dir.File(".tavrin.ini.keep-me");
    WriteBytes(fresh, "half a save");
    WriteBytes(other, "x");
    {
        SingleInstance first;
        ASSERT_EQ(first.Claim(ini), Role::First);
        EXPECT_FALSE(wxFileName::Exists(fresh));
        EXPECT_TRUE(wxFileName::Exists(other));

        // A second start leaves alone what the running clock may be writing.
        WriteBytes(fresh, "a save going on");
        Answering answering(first);
        SingleInstance again;
        EXPECT_EQ(again.Claim(ini), Role::Second);
        EXPECT_TRUE(wxFileName::Exists(fresh));
    }
}

} // anonymous namespace
