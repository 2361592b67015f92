#pragma once

#include <cstdint>
#include <deque>

// How often the clock page may be loaded again after its engine ended: at most kReloads times
// in any kWindowMs, so a page that crashes the engine at once does not spin the machine.
class ReloadBudget
{
public:
    static constexpr int kReloads = 3;
    static constexpr int64_t kWindowMs = 60 * 1000;

    // At `nowMs` (a steady clock): 0 when a reload may run now (and it is counted), else the
    // milliseconds to wait before asking again.
    int64_t Ask(int64_t nowMs);

private:
    std::deque<int64_t> m_reloads;
};
