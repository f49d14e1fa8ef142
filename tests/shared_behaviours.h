#pragma once
// What every edition of the greeting does alike, written once and run on
// each edition's driver (edition.h): each edition's test program registers
// the table under its own name (X11.MinimisingStopsDrawingAndRestoringResumes,
// Windows.…, Headless.…).
#include "cube_pictures.h"
#include "edition.h"
#include "screen_checks.h"
#include "trace_checks.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace editions {

using desktop::Coloured;
using desktop::Image;
using desktop::PictureFolder;
using desktop::White;

namespace behaviours {

inline bool Painted(TRun& run, std::size_t times = 1) { return CountOf(run.Events(), "OnPaint") >= times; }

// The window on the screen and a frame drawn into it.
inline bool ShownAndPainted(const TEdition& edition, TRun& run)
{
    return Within(edition.Deadline(), [&] { return run.WindowShown() && Painted(run); });
}

// The window on the screen, and turning: frames drawn after two ticks.
inline bool ShownAndTurning(const TEdition& edition, TRun& run)
{
    return ShownAndPainted(edition, run) && run.LetTicksPass(2) &&
           Within(edition.Deadline(), [&] { return Painted(run, 3); });
}

// What a close left behind when the program did not end: whether the close
// reached it (its window, its destroy handler) or its end stopped half-way.
inline std::string WhatTheCloseLeft(TRun& run)
{
    const std::vector<TEvent> events = run.Events();
    std::ostringstream left;
    left << "the window is " << (run.WindowShown() ? "still shown" : "gone") << ", OnDestroy began "
         << CountOf(events, "OnDestroy", false) << " and ended " << CountOf(events, "OnDestroy", true)
         << " times, the last event traced: "
         << (events.empty() ? "none" : events.back().Name + (events.back().End ? " end" : " begin"));
    return left.str();
}

inline void ExpectClosedOnceWithZero(TEdition& edition, TRun& run)
{
    if (!edition.Ends())
        return;
    run.Close();
    const std::optional<int> exitCode = run.ExitCode();
    ASSERT_TRUE(exitCode.has_value()) << "still running after the close: " << WhatTheCloseLeft(run);
    EXPECT_EQ(*exitCode, 0);
    ExpectDestroyedOnceAtTheEnd(run.Events());
}

// A cube with no picture on it: white, and no picture colours.
inline void ExpectWhiteCube(const Image& client)
{
    EXPECT_GT(desktop::BoxOf(client, desktop::IsWhite).width, client.width / 6) << "no white cube";
    EXPECT_EQ(desktop::ColouredInTheMiddle(client), 0) << "pictures on an untextured cube";
}

// Create, the first resize and the first paint, in that order; face 4 of
// the six pictures head-on in the middle third.
inline void TheTexturedCubeAtTheFirstFrame(TEdition& edition)
{
    const auto run = edition.Start({.Folder = PictureFolder(), .StopTicks = 0});
    ASSERT_TRUE(ShownAndPainted(edition, *run));
    std::vector<std::string> first;
    for (const TEvent& event : run->Events())
        if (!event.End && first.size() < 3)
            first.push_back(event.Name);
    EXPECT_EQ(first, (std::vector<std::string>{"OnCreate", "OnResize", "OnPaint"}));
    desktop::ExpectOnScreen([&] { return run->ClientArea(); },
                            [](const Image& client) { desktop::ExpectFacesIn(client, 0, Coloured, 1); },
                            edition.Deadline());
    // Exactly: the first resize reports the described client size, and
    // it is the only one.
    if (TExactView* exact = run->Exact()) {
        const std::vector<TEvent> begun = Begun(run->Events());
        ASSERT_GE(begun.size(), 3u);
        EXPECT_EQ(std::pair(begun[1].Width, begun[1].Height), exact->StartingClientSize());
        EXPECT_EQ(CountOf(run->Events(), "OnResize", false), 1u);
        EXPECT_GE(exact->FramesPresented(), 1);
    }
    ExpectClosedOnceWithZero(edition, *run);
}

// Each tick turns the cube by 3 degrees about both axes, and the paints
// draw it turning.
inline void ThreeDegreesATick(TEdition& edition)
{
    const auto run = edition.Start({.Folder = PictureFolder()});
    ASSERT_TRUE(ShownAndPainted(edition, *run));
    ASSERT_TRUE(run->LetTicksPass(10));
    int previous = 0;
    for (const TEvent& event : run->Events())
        if (event.Name == "OnTimer" && event.End) {
            EXPECT_EQ(event.AngleY, (previous + 3) % 360);
            EXPECT_EQ(event.AngleZ, event.AngleY);
            previous = event.AngleY;
        }
    // A busy machine may draw fewer frames than there are ticks, but the
    // frames drawn show the cube at new angles.
    const auto anglesDrawn = [&] {
        std::set<int> drawn;
        for (const TEvent& event : run->Events())
            if (event.Name == "OnPaint" && event.End)
                drawn.insert(event.AngleY);
        return drawn.size();
    };
    EXPECT_TRUE(Within(edition.Deadline(), [&] { return anglesDrawn() >= 5; }))
        << "the paints show the cube at " << anglesDrawn() << " angles";
    // Exactly: each tick is followed by one paint, which draws its angles.
    if (run->Exact()) {
        const std::vector<TEvent> begun = Begun(run->Events());
        std::size_t first = 0;
        while (first < begun.size() && begun[first].Name != "OnTimer")
            ++first;
        ASSERT_EQ(begun.size() - first, 20u);
        for (std::size_t i = first; i < begun.size(); ++i) {
            const std::size_t tick = (i - first) / 2 + 1;
            EXPECT_EQ(begun[i].Name, (i - first) % 2 == 0 ? "OnTimer" : "OnPaint") << "event " << i;
            if (begun[i].Name == "OnPaint") {
                EXPECT_EQ(begun[i].AngleY, static_cast<int>(3 * tick)) << "the paint after tick " << tick;
                EXPECT_EQ(begun[i].AngleZ, static_cast<int>(3 * tick)) << "the paint after tick " << tick;
            }
        }
    }
    ExpectClosedOnceWithZero(edition, *run);
}

// Without an images folder the box naming images/1.bmp comes before the
// window; once it is dismissed a white cube is drawn.
inline void TheBoxComesFirstForAMissingFolderThenAWhiteCube(TEdition& edition)
{
    const std::string folder = testsupport::TemporaryFolder();
    const auto run = edition.Start({.Folder = folder, .StopTicks = 0});
    ASSERT_TRUE(Within(edition.Deadline(), [&] { return run->BoxShown("greeting-probe"); })) << "no error box";
    if (edition.BoxHoldsTheWindowBack()) {
        EXPECT_FALSE(run->WindowShown()) << "the window came before the box";
        EXPECT_EQ(CountOf(run->Events(), "OnPaint"), 0u);
    }
    if (const std::optional<std::string> text = run->BoxText()) {
        EXPECT_EQ(*text, run->MissingPictureText(folder));
    }
    // Exactly: one box, and nothing presented before it goes.
    TExactView* exact = run->Exact();
    if (exact) {
        EXPECT_EQ(exact->BoxesOpen(), 1u);
        EXPECT_EQ(exact->FramesPresented(), 0);
    }
    run->DismissBox();
    ASSERT_TRUE(ShownAndPainted(edition, *run)) << "the box was not dismissed";
    // Exactly: the box gone, and the white cube's front face in the middle third.
    if (exact) {
        EXPECT_EQ(exact->BoxesOpen(), 0u);
        desktop::ExpectFrontFaceInMiddleThird(run->ClientArea());
    }
    desktop::ExpectOnScreen([&] { return run->ClientArea(); }, ExpectWhiteCube, edition.Deadline());
    ExpectClosedOnceWithZero(edition, *run);
}

// An empty 5.bmp is a picture of no pixels: face 5, which faces the
// viewer after 30 ticks, is plain white.
inline void AnEmptyPictureLeavesItsFacePlainWhite(TEdition& edition)
{
    const auto run = edition.Start({.Folder = PictureFolder(0, 5), .StopTicks = 30});
    ASSERT_TRUE(ShownAndPainted(edition, *run));
    ASSERT_TRUE(run->TicksReach(30));
    ASSERT_TRUE(Within(edition.Deadline(), [&] {
        const std::vector<TEvent> events = run->Events();
        return !events.empty() && events.back().Name == "OnPaint" && events.back().End && events.back().AngleY == 90;
    })) << "no paint at 90 degrees";
    EXPECT_FALSE(run->BoxShown("greeting-probe"));
    if (TExactView* exact = run->Exact()) {
        EXPECT_EQ(exact->BoxesOpen(), 0u) << "an empty picture is no error";
    }
    desktop::ExpectOnScreen(
        [&] { return run->ClientArea(); },
        [](const Image& client) {
            desktop::ExpectFacesIn(client, 90, [](int face) { return face == 5 ? White : Coloured(face); }, 1);
        },
        edition.Deadline());
    ExpectClosedOnceWithZero(edition, *run);
}

// Minimised, the window is not drawn while the timer goes on; restored, it
// is drawn again at the current angles without a resize.
inline void MinimisingStopsDrawingAndRestoringResumes(TEdition& edition)
{
    if (const std::string why = edition.CannotMinimise(); !why.empty())
        GTEST_SKIP() << why;
    const auto run = edition.Start({.Folder = PictureFolder()});
    ASSERT_TRUE(ShownAndTurning(edition, *run));
    TExactView* exact = run->Exact();
    const long framesBefore = exact ? exact->FramesPresented() : 0;
    run->Minimise();
    ASSERT_TRUE(Within(edition.Deadline(), [&] { return !run->WindowShown(); })) << "still shown";
    const std::size_t minimised = run->Events().size();
    ASSERT_TRUE(run->LetTicksPass(10)) << "the timer stopped";
    std::vector<TEvent> events = run->Events();
    // A paint under way when the window went may end; none begins after
    // the first tick that came while it was hidden.
    std::size_t firstTick = minimised;
    while (firstTick < events.size() && events[firstTick].Name != "OnTimer")
        ++firstTick;
    for (std::size_t i = firstTick; i < events.size(); ++i)
        EXPECT_EQ(events[i].Name, "OnTimer") << "while minimised, event " << i;
    // Exactly: the ten ticks and nothing else, and no frame presented.
    if (exact) {
        EXPECT_EQ(NamesOf(Begun(events, minimised)), std::vector<std::string>(10, "OnTimer"));
        EXPECT_EQ(exact->FramesPresented(), framesBefore);
    }

    const std::size_t restoring = events.size();
    run->Restore();
    ASSERT_TRUE(Within(edition.Deadline(), [&] {
        return run->WindowShown() && CountOf(run->Events(), "OnPaint", true, restoring) > 0;
    })) << "nothing drawn after restoring";
    events = run->Events();
    EXPECT_EQ(CountOf(events, "OnResize", false, minimised), 0u) << "restoring resized";
    // Exactly: one paint, at the angles of the last tick, one frame; and
    // restoring a window that is not minimised changes nothing.
    if (exact) {
        const std::vector<TEvent> begun = Begun(events, restoring);
        ASSERT_EQ(NamesOf(begun), std::vector<std::string>{"OnPaint"});
        EXPECT_EQ(begun.front().AngleY, events[restoring - 1].AngleY) << "the paint draws the current angles";
        EXPECT_EQ(exact->FramesPresented(), framesBefore + 1);
        run->Restore();
        EXPECT_EQ(run->Events().size(), events.size());
        EXPECT_EQ(exact->FramesPresented(), framesBefore + 1);
    }
    ExpectClosedOnceWithZero(edition, *run);
}

inline void ClosingEndsWithZeroAfterOneFormDestroy(TEdition& edition)
{
    if (!edition.Ends())
        GTEST_SKIP() << "a page's program is not closed: its tab goes";
    const auto run = edition.Start({.Folder = PictureFolder()});
    ASSERT_TRUE(ShownAndTurning(edition, *run));
    ExpectClosedOnceWithZero(edition, *run);
    if (run->Exact()) {
        EXPECT_FALSE(run->WindowShown());
    }
}

// An exception from a handler (the timer's, at its fifth tick) is shown in
// the error box named by the program's title; ticks and paints go on under
// it, and after it has been dismissed; the program then closes as ever.
inline void AnExceptionFromAHandlerIsShownWhileTicksAndPaintsGoOn(TEdition& edition)
{
    const auto run = edition.Start({.Folder = PictureFolder(), .ThrowTick = 5});
    ASSERT_TRUE(ShownAndPainted(edition, *run));
    ASSERT_TRUE(run->TicksReach(5)) << "the timer stopped before its fifth tick";
    const std::string title = edition.Title();
    ASSERT_TRUE(Within(edition.Deadline(), [&] { return run->BoxShown(title); })) << "no box";
    TExactView* exact = run->Exact();
    if (const std::optional<std::string> text = run->BoxText()) {
        if (exact) {
            EXPECT_EQ(*text, edition.ThrownText(5));
        } else {
            EXPECT_NE(text->find(edition.ThrownText(5)), std::string::npos) << *text;
        }
    }
    if (exact) {
        EXPECT_EQ(exact->BoxesOpen(), 1u);
    }
    const std::size_t paints = CountOf(run->Events(), "OnPaint");
    const auto lastAngle = [&] {
        const std::vector<TEvent> events = run->Events();
        return events.empty() ? 0 : events.back().AngleY;
    };
    const int angle = lastAngle();
    const long frames = exact ? exact->FramesPresented() : 0;
    EXPECT_TRUE(run->LetTicksPass(5)) << "no ticks under the box";
    EXPECT_TRUE(Within(edition.Deadline(), [&] { return CountOf(run->Events(), "OnPaint") >= paints + 5; }))
        << "no paints under the box";
    // Exactly: five ticks' turn, and a frame presented for each.
    if (exact) {
        EXPECT_EQ(lastAngle(), angle + 15) << "ticks under the box";
        EXPECT_GE(exact->FramesPresented(), frames + 5) << "frames under the box";
    }
    EXPECT_TRUE(run->BoxShown(title));
    run->DismissBox();
    ASSERT_TRUE(Within(edition.Deadline(), [&] { return !run->BoxShown(title); })) << "the box stays";
    EXPECT_TRUE(run->LetTicksPass(2)) << "no ticks after the box";
    ExpectClosedOnceWithZero(edition, *run);
}

// No timer to be had: the description cannot be read, the run time's box
// says so, and the program ends with exit code 1 before any handler.
inline void ATimerThatCannotStartEndsWithTheApplicationError(TEdition& edition)
{
    const auto run = edition.Start({.Folder = PictureFolder(), .FailTimer = true});
    ASSERT_TRUE(Within(edition.Deadline(), [&] { return run->BoxShown("Application Error"); })) << "no box";
    EXPECT_FALSE(run->WindowShown());
    EXPECT_EQ(CountOf(run->Events(), "OnCreate", false), 0u);
    if (const std::optional<std::string> text = run->BoxText()) {
        EXPECT_NE(text->find("in module " + edition.ModuleName() + "."), std::string::npos) << *text;
        EXPECT_NE(text->find("Error reading Timer1.OnTimer: Not enough timers available."), std::string::npos) << *text;
        if (run->Exact()) {
            EXPECT_EQ(*text, "Exception EDescriptionError in module " + edition.ModuleName() +
                                 ".\nError reading Timer1.OnTimer: Not enough timers available.");
        }
    }
    if (TExactView* exact = run->Exact()) {
        EXPECT_EQ(exact->BoxesOpen(), 1u);
    }
    run->DismissBox();
    if (edition.Ends()) {
        const std::optional<int> exitCode = run->ExitCode();
        ASSERT_TRUE(exitCode.has_value()) << (run->BoxShown("Application Error") ? "the box is still there"
                                                                                   : "the box has gone");
        EXPECT_EQ(*exitCode, 1);
    }
    EXPECT_EQ(CountOf(run->Events(), "OnCreate", false), 0u);
    EXPECT_EQ(CountOf(run->Events(), "OnDestroy", false), 0u);
}

} // namespace behaviours

struct TBehaviour {
    const char* Name;
    void (*Check)(TEdition& edition);
};

inline const std::vector<TBehaviour>& SharedBehaviours()
{
    using namespace behaviours;
    static const std::vector<TBehaviour> table = {
        {"TheTexturedCubeAtTheFirstFrame", TheTexturedCubeAtTheFirstFrame},
        {"ThreeDegreesATick", ThreeDegreesATick},
        {"TheBoxComesFirstForAMissingFolderThenAWhiteCube", TheBoxComesFirstForAMissingFolderThenAWhiteCube},
        {"AnEmptyPictureLeavesItsFacePlainWhite", AnEmptyPictureLeavesItsFacePlainWhite},
        {"MinimisingStopsDrawingAndRestoringResumes", MinimisingStopsDrawingAndRestoringResumes},
        {"ClosingEndsWithZeroAfterOneFormDestroy", ClosingEndsWithZeroAfterOneFormDestroy},
        {"ATimerThatCannotStartEndsWithTheApplicationError", ATimerThatCannotStartEndsWithTheApplicationError},
        {"AnExceptionFromAHandlerIsShownWhileTicksAndPaintsGoOn", AnExceptionFromAHandlerIsShownWhileTicksAndPaintsGoOn},
    };
    return table;
}

template <class Edition>
class TSharedBehaviourTest : public ::testing::Test {
public:
    explicit TSharedBehaviourTest(void (*check)(TEdition&)) : check(check) {}
    void TestBody() override
    {
        Edition edition;
        check(edition);
    }

private:
    void (*check)(TEdition&);
};

// Registers the table as tests named `suite`.<behaviour> on a new `Edition`
// each; call it once, before the tests run (from a static initialiser).
template <class Edition>
bool RegisterSharedBehaviours(const char* suite)
{
    for (const TBehaviour& behaviour : SharedBehaviours())
        ::testing::RegisterTest(suite, behaviour.Name, nullptr, nullptr, __FILE__, __LINE__,
                                [check = behaviour.Check]() -> ::testing::Test* {
                                    return new TSharedBehaviourTest<Edition>(check);
                                });
    return true;
}

} // namespace editions
