#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

// The entries of tavrin.ini that the page changed and that wait for the next write: only the
// newest value of each. A page may post changes far faster than the file should be written (a
// buggy page in a loop would wear out a flash disk and keep the clock busy writing), so the first
// change after a quiet spell is written at once, as a single edit always was, and the changes
// that follow within the interval are merged and written together when it has passed, counted
// from the end of the last write. No more than a few writes a second, whatever the page posts,
// and the event loop stays free between them.
//
// What a kill can lose, exactly: the changes that came in after the last write that finished
// began; that is at most the last interval and the length of one write (a quarter second and a
// few milliseconds), never an older value, since each write holds every change made before it
// began. Closing the window writes what waits and loses nothing.
class PendingSaves
{
public:
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<int64_t()>;
    static constexpr int64_t kDefaultIntervalMs = 250;

    // maxPageChars bounds what the page's own entries ("/page/...") may hold while waiting, names
    // and values counted in characters: more than that could not be kept in a file the clock
    // still reads, so it is dropped as an oversized message is. The alarms list and the zone are
    // bounded by their own rules and are always taken.
    PendingSaves(Clock now, size_t maxPageChars, int64_t intervalMs = kDefaultIntervalMs);

    enum class Verdict
    {
        WriteNow, // nothing was waiting and the last write is long enough ago: write now
        Later,    // waits; DueIn says until when
        Dropped   // could not be kept; nothing changed
    };
    // The newest value of the entry at key (an absolute key such as "/alarms/list"); no value:
    // the entry is to be removed.
    Verdict Put(const wxString& key, const std::optional<wxString>& value);

    bool Empty() const { return m_entries.empty(); }
    // Milliseconds until what waits is to be written (0: now); nothing when nothing waits.
    std::optional<int64_t> DueIn() const;
    // Hands over what waits, for a write that begins now.
    std::map<wxString, std::optional<wxString>> Take();
    // The write that Take began is over: the next interval counts from now.
    void Written();
    // What waits for key: null when nothing does; an empty optional when its removal does.
    const std::optional<wxString>* Find(const wxString& key) const;
    const std::map<wxString, std::optional<wxString>>& Entries() const { return m_entries; }

private:
    static size_t Cost(const wxString& key, const std::optional<wxString>& value);

    Clock m_now;
    size_t m_maxPageChars;
    int64_t m_interval;
    std::map<wxString, std::optional<wxString>> m_entries;
    size_t m_pageChars = 0;
    std::optional<int64_t> m_lastWrite;
};
