#pragma once

#include <wx/app.h>
#include <wx/string.h>

class wxCmdLineParser;

class TavrinApp : public wxApp
{
public:
    ~TavrinApp() override = default;
    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    // Fills from tavrin.ini what the command line left undecided.
    void ReadSettings();

private:
    wxString m_url;
    bool m_fullScreen = false;
    bool m_fullScreenGiven = false;
    wxString m_timeZone;
    bool m_timeZoneGiven = false;
    bool m_alarmButton = false;
    bool m_alarmButtonGiven = false;
};

wxDECLARE_APP(TavrinApp);
