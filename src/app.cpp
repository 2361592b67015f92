#include "app.h"

#include "clock_window.h"
#include "page_address.h"
#include "platform.h"
#include "power.h"
#include "settings.h"
#include "single_instance.h"

#include <wx/button.h>
#include <wx/cmdline.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

// Set before the library starts, in every build: the user never sees the library's asserts,
// and debug-level messages stay hidden.
struct TavrinAppSettings
{
    TavrinAppSettings()
    {
        wxSetAssertHandler(nullptr);
        wxLog::SetLogLevel(wxLOG_Info);
    }
};
static TavrinAppSettings s_appSettings;

// The entry that starts the library for TavrinApp is the platform's (platform_gtk.cpp,
// platform_other.cpp).

namespace
{

// Long enough to be read; a start with the session must not wait on it for good.
const int kNoAnswerNoticeMs = 30000;

// Says that the running clock does not answer and what to do, and closes itself.
void ShowNoAnswer(const wxString& path)
{
    wxDialog dialog(nullptr, wxID_ANY, wxString::Format("%s Error", wxTheApp->GetAppDisplayName()));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const wxString text = wxString::Format(
        "Tavrin is already running on %s but does not answer.\n\nIt may be busy: start Tavrin again in a "
        "moment. If it still does not answer, end that Tavrin (for example in the system monitor) and start "
        "Tavrin again.",
        path);
    auto* label = new wxStaticText(&dialog, wxID_ANY, text);
    label->Wrap(dialog.FromDIP(480));
    sizer->Add(label, 0, wxALL, dialog.FromDIP(16));
    sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, dialog.FromDIP(8));
    dialog.SetSizerAndFit(sizer);
    wxTimer timer(&dialog);
    dialog.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) { dialog.EndModal(wxID_CANCEL); });
    timer.StartOnce(kNoAnswerNoticeMs);
    dialog.ShowModal();
}

} // anonymous namespace

TavrinApp::TavrinApp() = default;
TavrinApp::~TavrinApp() = default;

bool TavrinApp::OnInit()
{
    SetAppName("Tavrin");
    SetAppDisplayName("Tavrin");
    if (!wxApp::OnInit())
        return false;

    // Before anything is read or requested: a second clock on the same settings file would
    // write back its own stale copy of the alarms, and ring them twice.
    m_instance = std::make_unique<SingleInstance>();
    switch (m_instance->Claim(GetSettingsPath()))
    {
    case SingleInstance::Role::Second:
        m_secondStart = true;
        return true;
    case SingleInstance::Role::NoAnswer:
        // Never a second writer on the same file: the user hears of it and this start ends.
        ShowNoAnswer(RealSettingsPath(GetSettingsPath()));
        m_secondStart = true;
        m_exitStatus = 1;
        return true;
    case SingleInstance::Role::Alone:
        if (!m_instance->Problem().empty())
            wxLogWarning("%s", m_instance->Problem());
        break;
    case SingleInstance::Role::First:
        break;
    }

    ReadSettings();
    m_url = MakePageUrl(m_url, m_timeZone, m_alarmButton);

    PowerRequestOn();
    m_powerRequested = true;
    auto* frame = new TavrinFrame(m_url, m_fullScreen);
    frame->Show(true);
    m_instance->OnRequest([this] { OnAnotherStart(); });
    if (m_instance->RequestFd() >= 0)
        AppPlatform::WatchReadable(m_instance->RequestFd(), [this] { OnAnotherStart(); });
    return true;
}

int TavrinApp::OnRun()
{
    // The running clock was asked to come forward (or could not be): this start ends here.
    if (m_secondStart)
        return m_exitStatus;
    return wxApp::OnRun();
}

int TavrinApp::OnExit()
{
    if (m_powerRequested)
        PowerRequestOff();
    return wxApp::OnExit();
}

void TavrinApp::OnAnotherStart()
{
    m_instance->TakeRequests(
        [this]
        {
            if (auto* frame = dynamic_cast<TavrinFrame*>(GetTopWindow()))
                frame->ComeForward();
        });
}

void TavrinApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxApp::OnInitCmdLine(parser);
    parser.AddSwitch("f", "fullscreen", "start in full screen mode");
    parser.AddOption("z", "timezone", "time zone of the bottom panel, such as America/Chicago", wxCMD_LINE_VAL_STRING);
    parser.AddParam("URL of the clock page (default: html/index.html)", wxCMD_LINE_VAL_STRING,
                    wxCMD_LINE_PARAM_OPTIONAL);
}

bool TavrinApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (!wxApp::OnCmdLineParsed(parser))
        return false;
    m_fullScreen = parser.Found("f");
    m_fullScreenGiven = m_fullScreen;
    if (parser.GetParamCount() != 0)
        m_url = parser.GetParam(0);
    if (parser.Found("z", &m_timeZone))
        m_timeZoneGiven = true;
    return true;
}

void TavrinApp::ReadSettings()
{
    StartupSettings settings;
    settings.url = m_url;
    settings.fullScreen = m_fullScreen;
    settings.fullScreenGiven = m_fullScreenGiven;
    settings.timeZone = m_timeZone;
    settings.timeZoneGiven = m_timeZoneGiven;
    settings.alarmButton = m_alarmButton;
    settings.alarmButtonGiven = m_alarmButtonGiven;

    const std::optional<wxString> dropped = MergeSettingsFile(GetSettingsPath(), settings);

    m_url = settings.url;
    m_fullScreen = settings.fullScreen;
    m_fullScreenGiven = settings.fullScreenGiven;
    m_alarmButton = settings.alarmButton;
    m_alarmButtonGiven = settings.alarmButtonGiven;
    m_timeZone = settings.timeZone;
    m_timeZoneGiven = settings.timeZoneGiven;
    if (dropped)
        wxLogWarning("Ignoring the time zone \"%s\" in tavrin.ini", *dropped);
}
