#pragma once

#include "page_bridge.h"

#include <functional>
#include <memory>

#include <wx/string.h>

// The desktop's notification of a ring, for when the clock window is not in front: one at a time,
// with Stop and (unless the notice has no snooze label) Snooze. The desktop may show no actions
// or no notification at all; the window still comes forward as it does for every ring.
class RingNotifier
{
public:
    // onAction: "stop", "snooze", or "default" (the notification itself was clicked).
    explicit RingNotifier(std::function<void(const wxString& action)> onAction);
    ~RingNotifier();
    RingNotifier(const RingNotifier&) = delete;
    RingNotifier& operator=(const RingNotifier&) = delete;

    // Shows the notice, in place of the one shown before.
    void Show(const RingNotice& notice);
    void Withdraw();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
