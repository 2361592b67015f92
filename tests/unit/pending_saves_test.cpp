// The page's changes to tavrin.ini, merged: the rule on its own with a clock the test moves, then
// the saves that go through it, counted by the replaces of the file.
#include "file_replace.h"
#include "pending_saves.h"
#include "settings.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using Verdict = PendingSaves::Verdict;

struct FakeClock
{
    int64_t now = 1000;
    PendingSaves::Clock Get()
    {
        // The returned function holds a pointer to this object, so the FakeClock must stay in
        // place for as long as a PendingSaves uses it.
        return [this] { return now; };
    }
};

TEST(PendingSaves, FirstChangeGoesAtOnceTheRestWaitAndTheLastValueWins)
{
    FakeClock clock;
    // Room of 1000 for the page's entries, and 250 ms between writes.
    PendingSaves saves(clock.Get(), 1000, 250);
    EXPECT_FALSE(saves.DueIn());
    EXPECT_EQ(saves.Put("/alarms/list", wxString("[1]")), Verdict::WriteNow);
    // Take hands over the waiting changes and empties the store. The caller writes them and then
    // calls Written, from which the next wait counts.
    EXPECT_EQ(saves.Take().at("/alarms/list"), wxString("[1]"));
    clock.now += 5; // the write took 5 ms
    saves.Written();

    clock.now += 10;
    EXPECT_EQ(saves.Put("/alarms/list", wxString("[2]")), Verdict::Later);
    EXPECT_EQ(saves.Put("/clock/timezone", wxString("UTC")), Verdict::Later);
    EXPECT_EQ(saves.Put("/alarms/list", wxString("[3]")), Verdict::Later);
    EXPECT_EQ(saves.Put("/page/a", std::nullopt), Verdict::Later);
    // Written came at 1005 and it is now 1015, so 250 - 10 = 240 ms remain.
    EXPECT_EQ(saves.DueIn(), 240) << "counted from the end of the last write";
    ASSERT_NE(saves.Find("/alarms/list"), nullptr);
    EXPECT_EQ(*saves.Find("/alarms/list"), wxString("[3]"));
    // Find has three answers: null when no change waits for the key, an empty optional for a
    // removal, otherwise the new value. A reader must tell the first two apart, or a removed entry
    // would show up again from the file.
    ASSERT_NE(saves.Find("/page/a"), nullptr);
    EXPECT_FALSE(*saves.Find("/page/a")) << "a removal waits as such";
    EXPECT_EQ(saves.Find("/page/b"), nullptr);

    clock.now += 400;
    // 410 ms have passed since the write; an overdue save gives 0, not a negative time.
    EXPECT_EQ(saves.DueIn(), 0);
    const auto taken = saves.Take();
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken.at("/alarms/list"), wxString("[3]"));
    EXPECT_TRUE(saves.Empty());
    saves.Written();

    // A quiet spell after the last write: the next change goes at once again.
    clock.now += 100;
    EXPECT_EQ(saves.Put("/clock/timezone", wxString("Europe/Paris")), Verdict::Later);
    saves.Take();
    saves.Written();
    // Exactly 250 ms after the last write is enough, while 100 ms above was not.
    clock.now += 250;
    EXPECT_EQ(saves.Put("/clock/timezone", wxString("Asia/Tokyo")), Verdict::WriteNow);
}

TEST(PendingSaves, ThePagesEntriesAreBoundedTheAlarmsAndZoneAreNot)
{
    FakeClock clock;
    // Room for two entries of 100 characters with their bookkeeping.
    PendingSaves saves(clock.Get(), 2 * (64 + 7 + 100), 250);
    const wxString hundred(100, 'x');
    EXPECT_EQ(saves.Put("/page/a", hundred), Verdict::WriteNow);
    EXPECT_EQ(saves.Put("/page/b", hundred), Verdict::Later);
    EXPECT_EQ(saves.Put("/page/c", hundred), Verdict::Dropped);
    EXPECT_EQ(saves.Find("/page/c"), nullptr);
    EXPECT_EQ(saves.Put("/page/a", hundred + "y"), Verdict::Dropped) << "no room to grow";
    EXPECT_EQ(*saves.Find("/page/a"), hundred) << "what was dropped changed nothing";
    EXPECT_EQ(saves.Put("/page/a", wxString("small")), Verdict::Later) << "a replaced value frees its room";
    // 76 for "small" and 171 for the second entry leave 95, and this one needs 75.
    EXPECT_EQ(saves.Put("/page/c", wxString("fits")), Verdict::Later);
    // Far above the whole limit, yet accepted: the bound applies to the page's entries, not to the
    // alarms.
    EXPECT_EQ(saves.Put("/alarms/list", "[" + wxString(32766, 'x')), Verdict::Later);
    EXPECT_EQ(saves.Put("/clock/timezone", wxString("UTC")), Verdict::Later);
    saves.Take();
    EXPECT_EQ(saves.Put("/page/d", hundred), Verdict::Later) << "the write freed the room";
}

// Counts the files that took tavrin.ini's place.
struct ReplaceCounter : FileReplaceWatcher
{
    int replaced = 0;
    void BeforeReplace(const wxString&, int) override {}
    // A replace that failed is not counted, so the number tells how often the file really changed.
    void AfterReplace(bool ok) override { replaced += ok ? 1 : 0; }
};

class MergedSaves : public testing::Test
{
protected:
    MergedSaves() : saves(clock.Get(), kMaxPageEntriesSize, 250)
    {
        SetSettingsReplaceWatcher(&counter);
        // Just records the requested delay. No timer runs: a test moves the clock and calls
        // WritePendingSaves itself.
        MergeSaves(&saves, [this](int64_t delay) { scheduled = delay; });
    }
    ~MergedSaves() override
    {
        // Both hooks point at members of this fixture, so they must be cleared before those are
        // destroyed.
        MergeSaves(nullptr, nullptr);
        SetSettingsReplaceWatcher(nullptr);
    }
    TempDir dir;
    // Must stay declared before saves, whose initialiser calls clock.Get().
    FakeClock clock;
    PendingSaves saves;
    ReplaceCounter counter;
    std::optional<int64_t> scheduled;
};

TEST_F(MergedSaves, ABurstIsOneWriteAndReadsSeeItsLastValues)
{
    WriteBytes(GetSettingsPath(), "# mine\n[page]\ngone=1\n");
    SaveAlarms("[0]");
    EXPECT_EQ(counter.replaced, 1) << "the first change is on disk at once";
    EXPECT_FALSE(scheduled);
    for (int i = 1; i <= 1000; ++i)
    {
        SaveAlarms(wxString::Format("[%d]", i));
        SaveTimeZone(wxString::Format("Zone/%d", i));
        SavePageEntry("k", wxString::Format("%d", i));
    }
    RemovePageEntry("gone");
    EXPECT_EQ(counter.replaced, 1);
    // The clock has not moved since the first write, so the full 250 ms are asked for.
    EXPECT_EQ(scheduled, 250);
    EXPECT_EQ(ReadAlarms(), "[1000]");
    const std::map<wxString, wxString> entries = ReadPageEntries();
    // The file still holds gone=1, so the waiting removal has to hide it from the reader.
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.at("k"), "1000");

    clock.now += 250;
    WritePendingSaves();
    EXPECT_EQ(counter.replaced, 2);
    // All 3001 later changes end in this one write, and the comment line at the top survives it.
    EXPECT_EQ(ReadBytes(GetSettingsPath()),
              "# mine\n[alarms]\nlist=[1000]\n[clock]\ntimezone=Zone/1000\n[page]\nk=1000\n");
}

TEST_F(MergedSaves, WhatTheFileAlreadyHoldsIsNeverWrittenAgain)
{
    SaveAlarms("[{\"n\":1}]");
    SaveTimeZone("Europe/Paris");
    SavePageEntry("k", "v");
    clock.now += 1000;
    WritePendingSaves();
    // The alarms went out at once, the zone and the page entry together in the second write.
    ASSERT_EQ(counter.replaced, 2);
    // 1000 rounds of 100 ms leave room for hundreds of writes at 250 ms apart, so the spacing
    // alone cannot keep the count at 2.
    for (int i = 0; i < 1000; ++i)
    {
        clock.now += 100;
        SaveAlarms("[{\"n\":1}]");
        SaveTimeZone("Europe/Paris");
        SavePageEntry("k", "v");
        // An empty optional is not equal to 0, so nothing is written when no change waits.
        if (saves.DueIn() == 0)
            WritePendingSaves();
    }
    EXPECT_EQ(counter.replaced, 2);
}

TEST(Save, IdenticalAlarmsAndZoneAreNotWrittenAgain)
{
    TempDir dir;
    ReplaceCounter counter;
    SetSettingsReplaceWatcher(&counter);
    // No PendingSaves is set here, so the saves go straight to the file. Of 40 calls, the first
    // for the alarms and the first for the zone replace it.
    for (int i = 0; i < 20; ++i)
    {
        SaveAlarms("[{\"n\":1}]");
        SaveTimeZone("Europe/Paris");
    }
    // The counter is a local, so the watcher is removed before it goes away.
    SetSettingsReplaceWatcher(nullptr);
    EXPECT_EQ(counter.replaced, 2);
    EXPECT_EQ(ReadBytes(GetSettingsPath()), "[alarms]\nlist=[{\"n\":1}]\n[clock]\ntimezone=Europe/Paris\n");
}

TEST_F(MergedSaves, AFailedWriteWarnsOnceForEachKindOfEntry)
{
    LogCapture log;
    // The length is given because a plain literal would end at the NUL: 8 characters for the
    // section line, then the NUL and the x.
    WriteBytes(GetSettingsPath(), std::string("[clock]\n\0x", 10)); // a NUL byte: not read, not replaced
    SaveAlarms("[1]");
    clock.now += 10;
    SaveAlarms("[2]");
    SaveTimeZone("UTC");
    SavePageEntry("a", "1");
    SavePageEntry("b", "2");
    clock.now += 250;
    WritePendingSaves();
    EXPECT_EQ(counter.replaced, 0);
    int warnings = 0;
    for (const auto& message : log.messages)
        warnings += message.first == wxLOG_Warning ? 1 : 0;
    // 1 for the first save plus alarms, zone and page settings from the merged write; the entries
    // a and b share one warning.
    EXPECT_EQ(warnings, 4) << "the first save, then one for each kind";
    EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the clock page's settings in " + GetSettingsPath()));
    EXPECT_TRUE(log.Has(wxLOG_Warning, "Cannot save the time zone in " + GetSettingsPath()));
}

} // anonymous namespace
