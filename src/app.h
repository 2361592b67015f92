#pragma once

#include <wx/app.h>
#include <wx/string.h>

#include <memory>

class wxCmdLineParser;
class SingleInstance;

class TavrinApp : public wxApp
{
public:
    TavrinApp();
    ~TavrinApp() override;
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    // Fills from tavrin.ini what the command line left undecided.
    void ReadSettings();

    // Another start on the same settings file asked for the clock.
    void OnAnotherStart();

private:
    wxString m_url;
    bool m_fullScreen = false;
    bool m_fullScreenGiven = false;
    wxString m_timeZone;
    bool m_timeZoneGiven = false;
    bool m_alarmButton = false;
    bool m_alarmButtonGiven = false;

    std::unique_ptr<SingleInstance> m_instance;
    // Another clock runs on the same settings file: this start only asked it to come forward,
    // and ends with m_exitStatus.
    bool m_secondStart = false;
    int m_exitStatus = 0;
    bool m_powerRequested = false;
};

wxDECLARE_APP(TavrinApp);
