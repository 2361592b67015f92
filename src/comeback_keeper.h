#pragma once

#include "comeback.h"

#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <optional>

// Keeps the system's start of the clock in step with what the page last said rings next, while the
// clock runs (it may be killed at any moment) and as it ends. Until the page has said, the start
// that an earlier run left stays as it is.
class ComebackKeeper : private wxTimer
{
public:
    // onChanged: whether the clock can come back, or the user's choice, changed.
    ComebackKeeper(const wxString& settingsPath, std::function<void()> onChanged);
    // The clock ends: the start it leaves is the one for a clock that no longer runs.
    ~ComebackKeeper() override;

    void WakeAt(std::optional<int64_t> wake);
    // The user's choice, already stored.
    void SetOn(bool on);
    bool On() const { return m_on; }
    bool Available() const { return m_schedule.Available(); }

private:
    void Notify() override;
    void Apply(bool running);

    // As the clock ends, the window that listens is going.
    bool m_ending = false;
    ComebackSchedule m_schedule;
    bool m_on;
    bool m_wakeKnown = false;
    std::optional<int64_t> m_wake;
};
