/*
 * Merges changes by key, so a later one replaces the waiting one, and works out when the next
 * write is due. Put fills the map, Take empties it for a write, and Written restarts the interval
 * when that write ends.
 */
#include "pending_saves.h"

#include <algorithm>

namespace
{

bool IsPageKey(const wxString& key)
{
    return key.StartsWith("/page/");
}

} // anonymous namespace

PendingSaves::PendingSaves(Clock now, size_t maxPageChars, int64_t intervalMs)
    : m_now(std::move(now)), m_maxPageChars(maxPageChars), m_interval(intervalMs)
{
}

size_t PendingSaves::Cost(const wxString& key, const std::optional<wxString>& value)
{
    // What the entry takes besides its text: the map's node and the strings' own bookkeeping.
    constexpr size_t kOverhead = 64;
    return kOverhead + key.length() + (value ? value->length() : 0);
}

PendingSaves::Verdict PendingSaves::Put(const wxString& key, const std::optional<wxString>& value)
{
    const auto found = m_entries.find(key);
    if (IsPageKey(key))
    {
        const size_t old = found == m_entries.end() ? 0 : Cost(key, found->second);
        const size_t cost = Cost(key, value);
        // The replaced value's cost is already in the total, so the subtraction cannot wrap. With
        // 900 held and a limit of 1000, replacing a cost of 200 by 250 gives 950 and fits.
        if (m_pageChars - old + cost > m_maxPageChars)
            return Verdict::Dropped;
        m_pageChars = m_pageChars - old + cost;
    }
    const bool wasEmpty = m_entries.empty();
    if (found == m_entries.end())
        m_entries.emplace(key, value);
    else
        found->second = value;
    // DueIn gives nothing for an empty map, so it is asked only after the insertion.
    return wasEmpty && DueIn() == 0 ? Verdict::WriteNow : Verdict::Later;
}

std::optional<int64_t> PendingSaves::DueIn() const
{
    if (m_entries.empty())
        return std::nullopt;
    if (!m_lastWrite)
        return 0;
    // Last write at 1000, interval 250: at 1100 this gives 150, at 1300 it gives 0.
    return std::max<int64_t>(0, *m_lastWrite + m_interval - m_now());
}

std::map<wxString, std::optional<wxString>> PendingSaves::Take()
{
    std::map<wxString, std::optional<wxString>> taken;
    taken.swap(m_entries);
    m_pageChars = 0;
    // Changes put while the write runs already wait, even before Written is called.
    m_lastWrite = m_now();
    return taken;
}

void PendingSaves::Written()
{
    m_lastWrite = m_now();
}

const std::optional<wxString>* PendingSaves::Find(const wxString& key) const
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &found->second;
}
