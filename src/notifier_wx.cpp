#include "notifier.h"

#include <wx/notifmsg.h>

// The toolkit's notification. On Windows, built with MinGW (no Windows Runtime toasts), that is a
// balloon from a temporary tray icon: the actions cannot be shown (AddAction fails) and it goes
// after about 30 s; a click on it brings the window forward, where the ring is answered.
struct RingNotifier::Impl
{
    std::function<void(const wxString&)> onAction;
    std::unique_ptr<wxNotificationMessage> shown;
};

namespace
{
enum
{
    // Above wxID_HIGHEST, so the ids cannot collide with the toolkit's stock ones.
    kStopAction = wxID_HIGHEST + 1,
    kSnoozeAction
};
} // anonymous namespace

RingNotifier::RingNotifier(std::function<void(const wxString&)> onAction) : m_impl(std::make_unique<Impl>())
{
    m_impl->onAction = std::move(onAction);
}

RingNotifier::~RingNotifier()
{
    Withdraw();
}

void RingNotifier::Show(const RingNotice& notice)
{
    Withdraw();
    auto message = std::make_unique<wxNotificationMessage>(notice.title, notice.body);
    message->AddAction(kStopAction, notice.stop);
    if (!notice.snooze.empty())
        message->AddAction(kSnoozeAction, notice.snooze);
    // The handlers hold this pointer, which stays valid while the message lives: the destructor
    // withdraws the message before the Impl is freed.
    Impl* impl = m_impl.get();
    message->Bind(wxEVT_NOTIFICATION_MESSAGE_ACTION, [impl](wxCommandEvent& event)
                  { impl->onAction(event.GetId() == kSnoozeAction ? "snooze" : "stop"); });
    message->Bind(wxEVT_NOTIFICATION_MESSAGE_CLICK, [impl](wxCommandEvent&) { impl->onAction("default"); });
    message->Show(wxNotificationMessage::Timeout_Never);
    m_impl->shown = std::move(message);
}

void RingNotifier::Withdraw()
{
    if (m_impl->shown)
        m_impl->shown->Close();
    m_impl->shown.reset();
}
