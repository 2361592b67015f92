/*
 * Limits reloads to kReloads per sliding window: zero grants and records one, otherwise the result
 * is the milliseconds left to wait.
 */
#include "reload_budget.h"

int64_t ReloadBudget::Ask(int64_t nowMs)
{
    while (!m_reloads.empty() && nowMs - m_reloads.front() >= kWindowMs)
        m_reloads.pop_front();
    if (static_cast<int>(m_reloads.size()) >= kReloads)
        return m_reloads.front() + kWindowMs - nowMs;
    m_reloads.push_back(nowMs);
    return 0;
}
