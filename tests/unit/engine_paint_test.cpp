/*
 * Pins where EngineRedrawsWholeView turns true: false up to 2.52, true from 2.54, with 1.99 and
 * 3.0 showing that the major number decides before the minor.
 */
#include "engine_paint.h"

#include <gtest/gtest.h>

namespace
{

TEST(EnginePaint, OnlyEnginesThatRedrawTheWholeViewAreTold)
{
    struct Case
    {
        unsigned major;
        unsigned minor;
        bool whole;
    };
    const Case cases[] = {
        {2, 40, false}, {2, 50, false}, {2, 52, false}, {1, 99, false},
        {2, 54, true},  {2, 56, true},  {2, 100, true}, {3, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngineRedrawsWholeView(c.major, c.minor), c.whole) << c.major << "." << c.minor;
}

} // anonymous namespace
