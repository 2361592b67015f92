#include "comeback.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <windows.h>

#include <vector>

// A task of the user's Task Scheduler, made and removed with schtasks.exe (an argument vector, no
// shell) from a task XML: it runs only while the user is logged on (an interactive token, no
// password stored), wakes the computer where the system allows, and outlives a restart.
// schtasks runs as a process of its own, so the close stays immediate.
namespace
{

SchtasksRunForTesting g_testRun = nullptr;

wxString Schtasks()
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return "schtasks.exe";
    return wxString(folder, length) + "\\schtasks.exe";
}

// The task XML as Task Scheduler reads a file: UTF-16 with its byte-order mark.
bool WriteTaskXml(const wxString& path, const wxString& xml)
{
    wxFFile out(path, "wb");
    if (!out.IsOpened())
        return false;
    std::vector<unsigned char> bytes = {0xFF, 0xFE};
    // wxString holds UTF-16 here.
    const std::wstring units = xml.ToStdWstring();
    for (const wchar_t unit : units)
    {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>((unit >> 8) & 0xFF));
    }
    return out.Write(bytes.data(), bytes.size()) == bytes.size() && out.Close();
}

} // anonymous namespace

namespace
{

class SchtasksRun : public wxProcess
{
public:
    SchtasksRun(ComebackSchedule::Impl* impl, bool schedules) : m_impl(impl), m_schedules(schedules) {}
    void OnTerminate(int pid, int status) override;
    void Forget() { m_impl = nullptr; }

private:
    ComebackSchedule::Impl* m_impl;
    bool m_schedules;
};

} // anonymous namespace

struct ComebackSchedule::Impl
{
    std::function<void()> onAbilityChanged;
    wxString taskName;
    wxString exePath;
    wxString xmlPath;
    bool refused = false;
    bool appliedKnown = false;
    std::optional<int64_t> applied;
    SchtasksRun* running = nullptr;
    bool dirty = false;

    void Run()
    {
        std::vector<wxString> words = {Schtasks()};
        const wxString xml = applied ? ComebackTaskXml(exePath, *applied) : wxString();
        if (applied)
        {
            if (!WriteTaskXml(xmlPath, xml))
            {
                wxLogDebug("Cannot write %s", xmlPath);
                return;
            }
            words.insert(words.end(), {"/Create", "/TN", taskName, "/XML", xmlPath, "/F"});
        }
        else
        {
            words.insert(words.end(), {"/Delete", "/TN", taskName, "/F"});
        }
        if (g_testRun)
        {
            Ended(g_testRun(words, xml) == 0, applied.has_value());
            return;
        }
        std::vector<const wchar_t*> argv;
        for (const wxString& word : words)
            argv.push_back(word.wc_str());
        argv.push_back(nullptr);
        running = new SchtasksRun(this, applied.has_value());
        if (wxExecute(argv.data(), wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE, running) <= 0)
        {
            delete running;
            running = nullptr;
        }
    }

    void Ended(bool ok, bool schedules)
    {
        running = nullptr;
        if (!ok && schedules && !refused)
        {
            wxLogDebug("Task Scheduler refused the task for the alarms");
            refused = true;
            onAbilityChanged();
        }
        if (dirty)
        {
            dirty = false;
            Run();
        }
    }
};

void SchtasksRun::OnTerminate(int, int status)
{
    if (m_impl)
        m_impl->Ended(status == 0, m_schedules);
    delete this;
}

ComebackSchedule::ComebackSchedule(const wxString& settingsPath, std::function<void()> onAbilityChanged)
    : m_impl(std::make_unique<Impl>())
{
    Impl& impl = *m_impl;
    impl.onAbilityChanged = std::move(onAbilityChanged);
    impl.taskName = ComebackTaskName(settingsPath);
    impl.exePath = wxStandardPaths::Get().GetExecutablePath();
    impl.xmlPath = wxFileName(wxFileName::GetTempDir(), impl.taskName + ".xml").GetFullPath();
}

ComebackSchedule::~ComebackSchedule()
{
    Impl& impl = *m_impl;
    // A schtasks still at work ends by itself; what is left to do is started now.
    if (impl.running)
        impl.running->Forget();
    if (impl.running)
        impl.running->Detach();
    if (impl.dirty)
    {
        impl.running = nullptr;
        impl.Run();
        if (impl.running)
        {
            impl.running->Forget();
            impl.running->Detach();
        }
    }
}

bool ComebackSchedule::Available() const
{
    return !m_impl->refused;
}

void ComebackSchedule::Set(std::optional<int64_t> start)
{
    Impl& impl = *m_impl;
    if (!Available())
        start = std::nullopt;
    if (impl.appliedKnown && impl.applied == start)
        return;
    impl.appliedKnown = true;
    impl.applied = start;
    if (impl.running)
        impl.dirty = true;
    else
        impl.Run();
}

void SetSchtasksRunForTesting(SchtasksRunForTesting run)
{
    g_testRun = run;
}
