#pragma once

// The parts of the claim on Linux (single_instance_linux.cpp): the folders of the user's own where
// it is held, and the socket in them on which the running clock hears that another start asked.

#include <wx/string.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// The system's words for an errno value.
wxString SystemError(int error);

// The folders that only this user can enter and that a start may have claimed in. The runtime
// folder of the session when it is usable, else a folder in the user's cache folder: a start from a
// system service, su or an X session without logind has none, and a second start must still find
// the first clock. The others that a start with another environment would take (logind's runtime
// folder, the cache one) are opened too: the claim is held and asked for in each.
struct PrivateFolders
{
    // Each open folder and its path, this start's own first; the caller closes them.
    std::vector<std::pair<int, std::string>> open;
    // Why none could be opened; empty when one was.
    wxString problem;
};
PrivateFolders OpenPrivateFolders();

// Listens on a socket named socketName in the folder open as folderFd (at folderPath), in place of
// one that a clock which crashed left there. The listening socket, or -1.
int ListenForStarts(int folderFd, const std::string& folderPath, const std::string& socketName);

// Asks the clock that listens at socketName in that folder to come forward. True once it answered
// that it did, by deadline.
bool AskClock(int folderFd, const std::string& folderPath, const std::string& socketName,
              std::chrono::steady_clock::time_point deadline);

// Every start of this user's that waits at listenFd, accepted; the others are turned away.
std::vector<int> AcceptStarts(int listenFd);

// Tells each start that the clock came forward, and closes its connection.
void AnswerStarts(const std::vector<int>& starts);
