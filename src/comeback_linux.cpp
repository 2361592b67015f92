#include "comeback.h"

#include <wx/log.h>
#include <wx/stdpaths.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

// A timer and its service in the user's systemd folder ($XDG_CONFIG_HOME/systemd/user), wanted by
// timers.target: unlike a transient timer, the pair outlives a logout and a restart of the
// computer, and the manager arms it again at the next log-in. The timer fires only at its
// instant, in a session: a start it missed while nobody was logged in is not made up later (the
// page tells of a missed alarm at the next start). The manager is told with systemctl, run with
// an argument vector, never a shell, by a process of its own that outlives the clock, so that the
// close stays immediate and a kill loses nothing that was already asked for.
namespace
{

// What systemd understands at once, for the environment a started clock needs.
const char* const kPassedEnvironment[] = {
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "XAUTHORITY",
    "DBUS_SESSION_BUS_ADDRESS",
    "XDG_SESSION_TYPE",
    "XDG_CURRENT_DESKTOP",
    "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",
    "XDG_CACHE_HOME",
    "LANG",
    "LANGUAGE",
    "LC_ALL",
    "LC_MESSAGES",
    "LC_TIME",
    "TZ",
};

bool IsSocket(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool WriteFileReplacing(const std::string& path, const wxString& text)
{
    const std::string temp = path + ".new";
    const wxScopedCharBuffer bytes = text.utf8_str();
    GError* error = nullptr;
    if (!g_file_set_contents(temp.c_str(), bytes.data(), static_cast<gssize>(bytes.length()), &error))
    {
        wxLogDebug("Cannot write %s: %s", temp, error->message);
        g_error_free(error);
        return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0)
    {
        g_unlink(temp.c_str());
        return false;
    }
    return true;
}

using Command = std::vector<std::string>;

// Runs the commands one after another in a process of its own, which first waits for the process
// waitFor (an earlier run, which may still be telling the manager) to end. Its status: 0 when
// every command succeeded. Between fork and exit only async-signal-safe calls.
pid_t StartRunner(const std::vector<Command>& commands, pid_t waitFor)
{
    std::vector<std::vector<char*>> argvs;
    for (const Command& command : commands)
    {
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        argvs.push_back(std::move(argv));
    }
    char** const environment = environ;
    const pid_t pid = fork();
    if (pid != 0)
        return pid;

    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGCHLD, SIG_DFL);
    // Up to 10 s: the earlier run's systemctl has a manager's time-out of its own.
    for (int i = 0; waitFor > 0 && i < 200 && kill(waitFor, 0) == 0; ++i)
    {
        const timespec pause{0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    int failed = 0;
    for (auto& argv : argvs)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            execve(argv[0], argv.data(), environment);
            _exit(127);
        }
        int status = 0;
        if (child < 0)
            failed = 1;
        else
        {
            while (waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                failed = 1;
        }
    }
    _exit(failed);
}

} // anonymous namespace

struct ComebackSchedule::Impl
{
    std::function<void()> onAbilityChanged;
    std::string systemctl;
    std::string unit;
    std::string folder;
    std::string wants;
    wxString service;
    bool managerHere = false;
    bool refused = false;

    // What the files hold now; unknown until the first Set.
    bool appliedKnown = false;
    std::optional<int64_t> applied;

    pid_t runner = 0;
    guint runnerWatch = 0;
    bool runnerSchedules = false;
    // The files changed while a run was under way: the manager must be told again after it.
    bool dirty = false;

    std::string ServicePath() const { return folder + "/" + unit + ".service"; }
    std::string TimerPath() const { return folder + "/" + unit + ".timer"; }
    std::string WantsLink() const { return wants + "/" + unit + ".timer"; }

    std::vector<Command> Commands() const
    {
        const std::string timer = unit + ".timer";
        if (applied)
            return {{systemctl, "--user", "daemon-reload"}, {systemctl, "--user", "restart", timer}};
        return {{systemctl, "--user", "stop", timer}, {systemctl, "--user", "daemon-reload"}};
    }

    void Run(pid_t waitFor)
    {
        runnerSchedules = applied.has_value();
        runner = StartRunner(Commands(), waitFor);
        if (runner < 0)
        {
            runner = 0;
            wxLogDebug("Cannot start systemctl: %s", g_strerror(errno));
            return;
        }
        runnerWatch = g_child_watch_add(
            runner,
            [](GPid, gint status, gpointer data)
            {
                auto& impl = *static_cast<Impl*>(data);
                impl.runner = 0;
                impl.runnerWatch = 0;
                const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                if (!ok && impl.runnerSchedules && !impl.refused)
                {
                    wxLogDebug("The user's systemd manager refused the timer for the alarms");
                    impl.refused = true;
                    impl.onAbilityChanged();
                }
                if (impl.dirty)
                {
                    impl.dirty = false;
                    impl.Run(0);
                }
            },
            this);
    }

    bool WriteUnits(int64_t start)
    {
        if (g_mkdir_with_parents(wants.c_str(), 0755) != 0)
            return false;
        if (!WriteFileReplacing(ServicePath(), service) || !WriteFileReplacing(TimerPath(), ComebackTimerUnit(start)))
            return false;
        const std::string link = WantsLink();
        char target[4096];
        const ssize_t length = readlink(link.c_str(), target, sizeof target);
        if (length > 0 && std::string(target, static_cast<size_t>(length)) == TimerPath())
            return true;
        g_unlink(link.c_str());
        return symlink(TimerPath().c_str(), link.c_str()) == 0;
    }

    // True when there was anything of ours to remove.
    bool RemoveUnits()
    {
        const bool there = g_file_test(TimerPath().c_str(), G_FILE_TEST_EXISTS);
        g_unlink(WantsLink().c_str());
        g_unlink(TimerPath().c_str());
        g_unlink(ServicePath().c_str());
        return there;
    }
};

ComebackSchedule::ComebackSchedule(const wxString& settingsPath, std::function<void()> onAbilityChanged)
    : m_impl(std::make_unique<Impl>())
{
    Impl& impl = *m_impl;
    impl.onAbilityChanged = std::move(onAbilityChanged);
    if (gchar* found = g_find_program_in_path("systemctl"))
    {
        impl.systemctl = found;
        g_free(found);
    }
    // The user's manager listens there; without it no timer of the user's can be set.
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    impl.managerHere = runtime && *runtime && IsSocket(std::string(runtime) + "/systemd/private");
    impl.unit = static_cast<const char*>(ComebackUnitName(settingsPath).utf8_str());
    impl.folder = std::string(g_get_user_config_dir()) + "/systemd/user";
    impl.wants = impl.folder + "/timers.target.wants";
    std::vector<std::pair<wxString, wxString>> env;
    for (const char* name : kPassedEnvironment)
    {
        if (const char* value = getenv(name))
            env.emplace_back(name, wxString::FromUTF8(value));
    }
    impl.service = ComebackServiceUnit(wxStandardPaths::Get().GetExecutablePath(), env);
}

ComebackSchedule::~ComebackSchedule()
{
    Impl& impl = *m_impl;
    // The runs left going end by themselves, after the clock.
    if (impl.runnerWatch)
        g_source_remove(impl.runnerWatch);
    impl.runnerWatch = 0;
    // What is left to tell the manager is told by a run that first waits for the one under way.
    if (impl.dirty)
        impl.Run(impl.runner);
    if (impl.runnerWatch)
        g_source_remove(impl.runnerWatch);
}

bool ComebackSchedule::Available() const
{
    const Impl& impl = *m_impl;
    return !impl.systemctl.empty() && impl.managerHere && !impl.refused && !impl.service.empty();
}

void ComebackSchedule::Set(std::optional<int64_t> start)
{
    Impl& impl = *m_impl;
    if (!Available())
        start = std::nullopt;
    if (impl.appliedKnown && impl.applied == start)
        return;
    const bool first = !impl.appliedKnown;
    impl.appliedKnown = true;
    impl.applied = start;
    if (start)
    {
        if (!impl.WriteUnits(*start))
        {
            wxLogDebug("Cannot write the timer for the alarms in %s", impl.folder);
            impl.RemoveUnits();
            impl.applied = std::nullopt;
            return;
        }
    }
    else if (!impl.RemoveUnits() && first)
    {
        // Nothing of ours was there: nothing to tell.
        return;
    }
    if (impl.systemctl.empty() || !impl.managerHere)
        return;
    if (impl.runner)
        impl.dirty = true;
    else
        impl.Run(0);
}
