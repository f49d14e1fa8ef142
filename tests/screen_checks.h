#pragma once
// What the tests look for in a screenshot of the greeting.
#include "image.h"
#include "test_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace desktop {

// Whether `check` finds nothing wrong; its failures are kept to itself.
template <class Check>
bool PassesQuietly(Check check)
{
    ::testing::TestPartResultArray failures;
    {
        const ::testing::ScopedFakeTestPartResultReporter quiet(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        check();
    }
    for (int i = 0; i < failures.size(); ++i)
        if (failures.GetTestPartResult(i).failed())
            return false;
    return true;
}

// A traced paint says that a frame was drawn, not that the screen shows it
// yet: looks at the screen again until `check` passes on what `look` shows
// or the deadline passes, then checks the last look for real.
template <class Look, class Check>
void ExpectOnScreen(Look look, Check check, std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    Image image = look();
    while (!PassesQuietly([&] { check(image); }) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        image = look();
    }
    check(image);
}

inline bool IsWhite(const std::uint8_t* pixel) { return Near(pixel, 255, 255, 255, 0); }

// The bounding box of the pixels that pass `test`; empty when none does.
template <class Test>
Rect BoxOf(const Image& image, Test test)
{
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (test(image.At(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// At angles 0 only the front face is seen: the middle third of the client
// area, white, on sky blue.
inline void ExpectFrontFaceInMiddleThird(const Image& image)
{
    ASSERT_GT(image.width, 30);
    ASSERT_GT(image.height, 30);
    for (const auto& [x, y] : {std::pair{1, 1}, {image.width - 2, 1}, {1, image.height - 2}, {image.width - 2, image.height - 2}})
        EXPECT_TRUE(IsSky(image.At(x, y))) << "corner " << x << "," << y;
    const Rect box = BoxOf(image, IsWhite);
    EXPECT_NEAR(box.x, image.width / 3.0, 1.5);
    EXPECT_NEAR(box.y, image.height / 3.0, 1.5);
    EXPECT_NEAR(box.width, image.width / 3.0, 1.5);
    EXPECT_NEAR(box.height, image.height / 3.0, 1.5);
    // Solid inside, sky just outside.
    for (int y = box.y + 1; y < box.y + box.height - 1; y += 3)
        for (int x = box.x + 1; x < box.x + box.width - 1; x += 3)
            ASSERT_TRUE(IsWhite(image.At(x, y))) << x << "," << y;
    EXPECT_TRUE(IsSky(image.At(box.x - 2, box.y + box.height / 2)));
    EXPECT_TRUE(IsSky(image.At(box.x + box.width + 1, box.y + box.height / 2)));
}

// How many sampled pixels of the middle third show picture colours: neither
// white nor sky.
inline int ColouredInTheMiddle(const Image& image)
{
    int coloured = 0;
    for (int y = image.height / 3; y < 2 * image.height / 3; y += 4)
        for (int x = image.width / 3; x < 2 * image.width / 3; x += 4)
            coloured += !IsSky(image.At(x, y)) && !Near(image.At(x, y), 255, 255, 255, 10);
    return coloured;
}

} // namespace desktop
