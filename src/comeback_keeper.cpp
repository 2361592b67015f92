#include "comeback_keeper.h"

#include "settings.h"

#include <wx/time.h>

#include <algorithm>

namespace
{

// The timer runs on the monotonic clock, the start on the wall clock, which a sleep or a change
// of the system clock moves: the plan is looked at again at least this often while one is near.
constexpr int64_t kLongestRecheckMs = 5 * 60 * 1000;

} // anonymous namespace

ComebackKeeper::ComebackKeeper(const wxString& settingsPath, std::function<void()> onChanged)
    : m_schedule(settingsPath,
                 [this, onChanged = std::move(onChanged)]
                 {
                     if (!m_ending)
                         onChanged();
                 }),
      m_on(ReadStartClockForAlarms())
{
}

ComebackKeeper::~ComebackKeeper()
{
    m_ending = true;
    Stop();
    if (m_wakeKnown)
        Apply(false);
}

void ComebackKeeper::WakeAt(std::optional<int64_t> wake)
{
    m_wakeKnown = true;
    m_wake = wake;
    Apply(true);
}

void ComebackKeeper::SetOn(bool on)
{
    m_on = on;
    // Turned off before the page has said anything: nothing may be left scheduled either.
    if (m_wakeKnown || !on)
        Apply(true);
}

void ComebackKeeper::Notify()
{
    Apply(true);
}

void ComebackKeeper::Apply(bool running)
{
    const int64_t now = wxGetUTCTimeMillis().GetValue();
    m_schedule.Set(m_on && m_wakeKnown ? ComebackStart(m_wake, now, running) : std::nullopt);
    Stop();
    if (!running || !m_on)
        return;
    if (const std::optional<int64_t> recheck = ComebackRecheck(m_wake, now))
        StartOnce(static_cast<int>(std::clamp<int64_t>(*recheck - now, 1, kLongestRecheckMs)));
}
