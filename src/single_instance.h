#pragma once

#include <wx/string.h>

#include <functional>
#include <memory>

// One clock per settings file. Two clocks on one tavrin.ini would each keep and write back
// their own copy of the alarms list, losing the other's edits, and both would ring. The first
// start on a settings file claims it; a later start on the same file asks the running clock to
// come forward and ends. Clocks with different settings files run side by side.
//
// The claim names the file itself (not a name derived from how it was reached), so a hard link,
// a link or a start in another namespace meets the same claim; only the user can hold it, and the
// system drops it when the process ends, however it ends. Where no claim can be made the clock
// runs, and says why. On Windows the claim is a named mutex in the user's session, named after
// the identity of the file's folder (volume and file index, whatever path reached it) and the
// file's name, with a hidden message window of that name that later starts ask
// (single_instance_win.cpp).
class SingleInstance
{
public:
    enum class Role
    {
        First,    // this process holds the claim
        Second,   // a clock of this user holds it and answered: its window came forward
        NoAnswer, // a clock holds it but did not answer: this start must not run a second one
        Alone     // no claim could be made: run anyway, and warn (Problem())
    };

    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Role Claim(const wxString& settingsPath);

    // Why the claim could not be made (Alone), in words for the user; empty otherwise.
    const wxString& Problem() const { return m_problem; }

    // While First: a descriptor that becomes readable when another start asks for the window,
    // or -1 where requests do not come through one.
    int RequestFd() const;
    // Takes every pending request. When one came from this user, calls raise (once) and then
    // answers them, so that the asking start knows the clock is there. True when asked.
    bool TakeRequests(const std::function<void()>& raise = nullptr);

    // Where requests come through no descriptor (Windows): called from the message loop of the
    // thread that claimed when another start asks; it calls TakeRequests, whose answer the
    // asking start waits for.
    void OnRequest(std::function<void()> handler) { m_onRequest = std::move(handler); }

    // The name of the claim for a settings file's real path: the same on every run.
    static wxString ClaimName(const wxString& realPath);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    wxString m_problem;
    std::function<void()> m_onRequest;
};
