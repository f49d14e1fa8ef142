#pragma once
// What the tests check of a finished run's trace, whichever way the run was
// driven (a desktop process, or an edition's driver).
#include "edition.h"

#include <gtest/gtest.h>

namespace editions {

// The destroy handler ran once, and its begin and end were the last things
// the program did.
inline void ExpectDestroyedOnceAtTheEnd(const std::vector<TEvent>& events)
{
    EXPECT_EQ(CountOf(events, "OnDestroy", false), 1u);
    ASSERT_GE(events.size(), 2u);
    const TEvent& begun = events[events.size() - 2];
    EXPECT_TRUE(begun.Name == "OnDestroy" && !begun.End) << begun.Name << (begun.End ? " end" : " begin");
    EXPECT_TRUE(events.back().Name == "OnDestroy" && events.back().End)
        << events.back().Name << (events.back().End ? " end" : " begin");
}

} // namespace editions
