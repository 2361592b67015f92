/*
 * Checks on real folders that SharedExtensionFolder makes a private folder of symbolic links to
 * the given modules, hands the same one back on a later call, and puts it right when its content
 * or mode was changed. Entries, Mode and Inode read the result back from disk, so the expectations
 * do not rest on the returned path alone. The last test covers PrivateRuntimeFolder, which chooses
 * between two environment variables that ScopedEnv sets and puts back.
 */
#include "extension_folder.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace
{

std::string Path(const TempDir& dir, const char* name)
{
    return std::string(dir.File(name).fn_str());
}

// Name to link target (empty for what is not a link) of everything in folder.
std::map<std::string, std::string> Entries(const std::string& folder)
{
    std::map<std::string, std::string> found;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened gives the same empty map as an empty one.
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        char target[4096];
        // readlink writes no closing NUL, so the string is built from the returned size. It fails
        // with -1 on a plain file or folder, which is how those come to have an empty target.
        const ssize_t size = readlink((folder + "/" + name).c_str(), target, sizeof target - 1);
        found[name] = size < 0 ? std::string() : std::string(target, static_cast<std::size_t>(size));
    }
    closedir(dir);
    return found;
}

// Follows links and keeps the permission bits with set-id and sticky. A missing path gives 0, so a
// comparison with 0700 fails for it too.
mode_t Mode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Tells a folder left as it was from one rebuilt under the same name, which the path alone cannot
// show. Gives 0 when there is nothing at the path.
ino_t Inode(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Sets an environment variable for the test's length.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied before setenv, which may change the storage getenv points into.
        // An unset variable leaves m_old empty, so the destructor can tell it from one set to an
        // empty string.
        if (const char* old = getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Kept as a pointer, so the name must outlive the object; the tests pass literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

class SharedExtensionFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = Path(temp, "private");
        // The mode matters: with 0755 on this folder SharedExtensionFolder returns an empty
        // string, as a later test shows.
        ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
    }

    TempDir temp;
    std::string base;
    // The targets need not exist, since a symbolic link stores just the path.
    const std::vector<std::string> files = {"/usr/lib/toolkit/web-extensions/webkit2_ext.so",
                                            "/opt/clock/web-extension/clock.so"};
};

TEST_F(SharedExtensionFolderTest, HoldsALinkToEachFileAndIsFoundAgain)
{
    const std::string folder = SharedExtensionFolder(base, files);
    ASSERT_FALSE(folder.empty());
    // rfind from position 0 is a "starts with" test. The added slash keeps the base folder itself,
    // or a sibling whose name begins the same, from passing.
    EXPECT_EQ(folder.rfind(base + "/", 0), 0u) << folder;
    EXPECT_EQ(Entries(folder),
              (std::map<std::string, std::string>{{"webkit2_ext.so", files[0]}, {"clock.so", files[1]}}));
    EXPECT_EQ(Mode(folder), 0700u);

    const ino_t made = Inode(folder);
    EXPECT_EQ(SharedExtensionFolder(base, files), folder);
    EXPECT_EQ(Inode(folder), made) << "a second start takes the same folder as it is";
    EXPECT_EQ(Entries(base).size(), 1u) << "nothing left beside it";

    const std::string other = SharedExtensionFolder(base, {files[1]});
    EXPECT_NE(other, folder) << "other files, another folder";
    EXPECT_EQ(Entries(other), (std::map<std::string, std::string>{{"clock.so", files[1]}}));
}

TEST_F(SharedExtensionFolderTest, AFolderThatHoldsAnythingElseIsMadeAgain)
{
    const std::string folder = SharedExtensionFolder(base, files);
    ASSERT_FALSE(folder.empty());
    const std::map<std::string, std::string> expected = Entries(folder);

    // A module put beside the links would load into the engine too.
    WriteBytes(wxString(folder + "/extra.so"), "not ours");
    // The path stays the same after the repair, so a caller that already holds it still points at
    // the right folder.
    EXPECT_EQ(SharedExtensionFolder(base, files), folder);
    EXPECT_EQ(Entries(folder), expected);

    // A link turned elsewhere.
    ASSERT_EQ(unlink((folder + "/clock.so").c_str()), 0);
    ASSERT_EQ(symlink("/tmp/elsewhere.so", (folder + "/clock.so").c_str()), 0);
    EXPECT_EQ(SharedExtensionFolder(base, files), folder);
    EXPECT_EQ(Entries(folder), expected);

    // Opened to others.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(SharedExtensionFolder(base, files), folder);
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Entries(base).size(), 1u);
}

TEST_F(SharedExtensionFolderTest, FilesOfOneNameAreBothLinked)
{
    const std::string folder = SharedExtensionFolder(base, {"/a/module.so", "/b/module.so"});
    ASSERT_FALSE(folder.empty());
    const std::map<std::string, std::string> entries = Entries(folder);
    ASSERT_EQ(entries.size(), 2u);
    std::vector<std::string> targets;
    for (const auto& entry : entries)
        targets.push_back(entry.second);
    // The map goes by link name, so this also pins that the second file's link sorts before the
    // first's. The link names themselves are left open.
    EXPECT_EQ(targets, (std::vector<std::string>{"/b/module.so", "/a/module.so"}));
}

TEST_F(SharedExtensionFolderTest, NothingBelowAFolderOthersMayEnter)
{
    // 0755 lets others list and enter the base folder. The refusal must come before anything is
    // created there, hence the check for an empty folder.
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
    EXPECT_EQ(SharedExtensionFolder(base, files), "");
    EXPECT_TRUE(Entries(base).empty());
    EXPECT_EQ(SharedExtensionFolder("", files), "");
}

TEST(PrivateRuntimeFolder, TheSessionsRuntimeFolderElseTheCacheFolder)
{
    TempDir temp;
    const std::string runtime = Path(temp, "runtime");
    const std::string cache = Path(temp, "cache");
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
    // Set for the whole test so that the fallback lands in the temporary folder and not in the
    // real cache of whoever runs it.
    ScopedEnv cacheHome("XDG_CACHE_HOME", cache);
    {
        ScopedEnv session("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(PrivateRuntimeFolder(), runtime + "/tavrin");
        EXPECT_EQ(Mode(runtime + "/tavrin"), 0700u);
        // One that others could change (as a session of another's, or /tmp, would be).
        ASSERT_EQ(chmod(runtime.c_str(), 0777), 0);
        EXPECT_EQ(PrivateRuntimeFolder(), cache + "/tavrin-runtime");
        EXPECT_EQ(Mode(cache + "/tavrin-runtime"), 0700u);
    }
    // The variable is meant to hold an absolute path, so a relative one is passed over. The cache
    // folder made above already exists by now and is returned again.
    ScopedEnv none("XDG_RUNTIME_DIR", "relative/folder");
    EXPECT_EQ(PrivateRuntimeFolder(), cache + "/tavrin-runtime");
}

} // anonymous namespace
