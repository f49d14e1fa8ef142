#pragma once
// What the tests check of how a run of the greeting went.
#include "greeting_run.h"
#include "trace_checks.h"

#include <gtest/gtest.h>

namespace desktop {

// The greeting has ended after a close: exit code 0, its destroy handler
// run once and nothing after it.
inline void ExpectClosedOnceWithZero(Greeting& greeting)
{
    const auto exitCode = greeting.Proc().Wait(10s);
    ASSERT_TRUE(exitCode.has_value()) << "still running after the close";
    EXPECT_EQ(*exitCode, 0) << greeting.Proc().Stderr();
    const auto lines = greeting.Trace();
    editions::ExpectDestroyedOnceAtTheEnd(editions::ParseTrace(lines));
    // Nor any other line of the probe's after it.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("OnDestroy end", 0), 0u) << lines.back();
}

} // namespace desktop
