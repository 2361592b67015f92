#include "comeback.h"

// No way is known here to have the system start the clock: the alarms view says that alarms ring
// only while the clock runs.
struct ComebackSchedule::Impl
{
};

ComebackSchedule::ComebackSchedule(const wxString&, std::function<void()>) : m_impl(std::make_unique<Impl>()) {}
ComebackSchedule::~ComebackSchedule() = default;
bool ComebackSchedule::Available() const
{
    return false;
}
void ComebackSchedule::Set(std::optional<int64_t>) {}
