/*
 * Answers every claim with Alone and reports no requests, keeping m_impl null.
 */
#include "single_instance.h"

// No claim here yet: every start runs.
struct SingleInstance::Impl
{
};

SingleInstance::SingleInstance() = default;
// Must follow Impl's definition: unique_ptr deletes only a complete type.
SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::Claim(const wxString&)
{
    return Role::Alone;
}

int SingleInstance::RequestFd() const
{
    return -1;
}

bool SingleInstance::TakeRequests(const std::function<void()>&)
{
    return false;
}
