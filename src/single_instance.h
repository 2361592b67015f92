#pragma once

#include <wx/string.h>

#include <functional>

// One clock per settings file. Two clocks on one tavrin.ini would each keep and write back
// their own copy of the alarms list, losing the other's edits, and both would ring. The first
// start on a settings file claims it; a later start on the same file (its real path: links
// resolved) asks the running clock to come forward and ends. Clocks with different settings
// files run side by side.
//
// On Linux the claim is an abstract Unix socket named after the user and a hash of the
// settings file's real path: the kernel frees it when the process ends, however it ends, so a
// crashed clock leaves nothing stale behind. On Windows it is a named mutex in the user's
// session, named after the identity of the file's folder (its volume and file index, whatever
// path reached it) and the file's name, with a hidden message window of the same name that
// later starts ask (single_instance_win.cpp); the system frees both with the process.
// Elsewhere every start runs.
class SingleInstance
{
public:
    enum class Role
    {
        First,  // this process holds the claim
        Second, // another process holds it and was asked to come forward
        Alone   // no claim could be made or reached: run anyway
    };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Role Claim(const wxString& settingsPath);

    // While First: a descriptor that becomes readable when another start asks for the window.
    int RequestFd() const { return m_listenFd; }
    // Takes every pending request; true when another start by this user asked for the window.
    bool TakeRequests();
    // Windows: called on the thread that claimed, from its message loop, when another start
    // asks for the window (TakeRequests then answers true).
    void OnRequest(std::function<void()> handler) { m_onRequest = std::move(handler); }

    // The name of the claim for a settings file's real path and a user.
    static wxString ClaimName(const wxString& realPath, unsigned long uid);

private:
    int m_listenFd = -1;
    std::function<void()> m_onRequest;
#ifdef _WIN32
    void* m_mutex = nullptr;  // HANDLE of the claim
    void* m_window = nullptr; // HWND that later starts ask
    bool m_asked = false;
    friend struct SingleInstanceWin;
#endif
};
