// The order of events, the timer, the error box, the destroy step and the
// frames, on the layer with no screen: the program's own TForm1 and its
// handlers, driven by a session whose clock the test moves. No display,
// no desktop; each case takes milliseconds of the program's time.
#include "Program.h"
#include "Unit1.h"
#include "cube_pictures.h"
#include "platform/Application.h"
#include "platform/headless/Session.h"
#include "screen_checks.h"
#include "shared_behaviours.h"
#include "test_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace desktop;
using headless::TSession;
using headless::TStart;

std::vector<editions::TEvent> trace; // begins and ends, as the probe traces them
std::string throwFrom; // the event whose next handler throws before it runs
int ticksToThrowOn = 0;
long stopAfterTicks = -1; // the timer is disabled after this many ticks (0: after create)
std::function<void()> afterNextPaint; // run on the program's thread, its context current

void Observe(const char* eventName, TObject*, bool after)
{
    const std::string name = eventName;
    const int width = Form1 ? Form1->ClientWidth() : 0, height = Form1 ? Form1->ClientHeight() : 0;
    trace.push_back({name, after, AngleY, AngleZ, width, height});
    const bool stopNow = after && ((name == "OnCreate" && stopAfterTicks == 0) ||
                                   (name == "OnTimer" && static_cast<long>(editions::CountOf(trace, "OnTimer")) == stopAfterTicks));
    if (stopNow && Form1 && Form1->Timer1)
        Form1->Timer1->SetEnabled(false);
    if (after && name == "OnPaint" && afterNextPaint)
        std::exchange(afterNextPaint, nullptr)();
    if (after)
        return;
    if (name == throwFrom && (name != "OnTimer" || --ticksToThrowOn == 0)) {
        throwFrom.clear();
        throw std::runtime_error(name + " failed");
    }
}

// Each run starts afresh, as a new process would.
void ResetProgramState()
{
    trace.clear();
    AngleY = AngleZ = 0;
    FaceTextures = {};
}


Image ImageOf(const headless::TFrame& frame) { return {frame.Width, frame.Height, frame.Rgb}; }

// The handlers begun so far, and how many of them had this name.
std::vector<editions::TEvent> Begun() { return editions::Begun(trace); }
long CountOf(const std::string& name) { return static_cast<long>(editions::CountOf(trace, name, false)); }

// The names of the handlers begun since the first `first` of them.
std::vector<std::string> NamesSince(std::size_t first)
{
    std::vector<editions::TEvent> begun = Begun();
    begun.erase(begun.begin(), begun.begin() + static_cast<std::ptrdiff_t>(std::min(first, begun.size())));
    return editions::NamesOf(begun);
}

// Each case starts the greeting afresh, as a new process would: in a
// folder of its own pictures, with the render state as it is at start.
class HeadlessEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousFolder = std::filesystem::current_path();
        throwFrom.clear();
        stopAfterTicks = -1;
        afterNextPaint = nullptr;
        TApplication::SetEventObserverForTesting(Observe);
    }
    void TearDown() override
    {
        session.reset();
        TApplication::SetEventObserverForTesting(nullptr);
        std::filesystem::current_path(previousFolder);
    }

    TSession& Start(const std::string& folder, TStart start = {})
    {
        session.reset();
        ResetProgramState();
        std::filesystem::current_path(folder);
        start.Program = RunTheGreeting;
        session = std::make_unique<TSession>(start);
        return *session;
    }
    TSession& Start(TStart start = {}) { return Start(PictureFolder(), start); }

    // One tick of the timer, and the paint it asks for.
    void Ticks(int count)
    {
        // One step per tick: a single Advance over the whole time would merge the ticks that fall
        // due in it into one.
        for (int tick = 0; tick < count; ++tick)
            session->Advance(50);
    }

    std::unique_ptr<TSession> session;
    std::filesystem::path previousFolder;
};

// Face 4 faces the viewer, head-on, over the middle third; its picture
// turned by half a turn: the picture's top-left (black) quarter is at the
// square's bottom right.
TEST_F(HeadlessEvents, TheFirstFrameShowsFaceFourHeadOnItsPictureTurnedByHalfATurn)
{
    TSession& greeting = Start();
    const Image frame = ImageOf(greeting.Frame());
    ASSERT_EQ(frame.width, 380);
    ASSERT_EQ(frame.height, 324);
    ExpectFacesIn(frame, 0, Coloured, 1);
    // The box around every pixel that is not sky, which at 0 degrees is the one face in view. The
    // tolerance of 1.5 allows for edges that fall between pixels: 380 / 3 is 126.67.
    const Rect square = BoxOf(frame, [](const std::uint8_t* pixel) { return !IsSky(pixel); });
    EXPECT_NEAR(square.x, 380 / 3.0, 1.5);
    EXPECT_NEAR(square.y, 324 / 3.0, 1.5);
    EXPECT_NEAR(square.width, 380 / 3.0, 1.5);
    EXPECT_NEAR(square.height, 324 / 3.0, 1.5);
    // Takes fractions of the square, not of the frame. With a square of 127 x 108 at 127, 108, the
    // point 0.75, 0.75 is pixel 222, 189. Quarters and three quarters are the middles of the
    // picture's quarters, well away from their edges.
    const auto at = [&](double across, double down) {
        return frame.At(square.x + static_cast<int>(across * square.width),
                        square.y + static_cast<int>(down * square.height));
    };
    EXPECT_TRUE(Near(at(0.75, 0.75), 0, 0, 0, 8)) << "the picture's top-left quarter";
    EXPECT_TRUE(Near(at(0.25, 0.25), 255, 255, 0, 8)) << "the rest of face 4's picture";
    EXPECT_TRUE(Near(at(0.25, 0.75), 255, 255, 0, 8));
}

TEST_F(HeadlessEvents, FramesAtTheTurnsPositionsShowTheFacesWhereTheSceneHasThem)
{
    struct Position {
        // degrees is three times ticks (47 ticks give 141) and is checked against AngleY before
        // the frame is examined.
        int ticks, degrees, facesSeen;
    };
    // At 18 degrees the corner nearest the viewer, and the point of face 4
    // sampled near it, lie past z = 1, inside the view box's 1.5.
    for (const Position position : {Position{0, 0, 1}, {6, 18, 1}, {30, 90, 1}, {47, 141, 3}}) {
        SCOPED_TRACE(position.degrees);
        TSession& greeting = Start();
        Ticks(position.ticks);
        ASSERT_EQ(AngleY, position.degrees);
        ExpectFacesIn(ImageOf(greeting.Frame()), position.degrees, Coloured, position.facesSeen);
        session.reset();
    }
}

// The layer's GL keeps each picture it was given in a texture of its own,
// and given the same picture again binds that texture instead of uploading
// it: what is drawn must still be what was given last, changed in place or
// not, with the texture settings the program has made.
TEST_F(HeadlessEvents, ThePictureDrawnIsTheOneGivenLastWithTheProgramsTextureSettings)
{
    stopAfterTicks = 0;
    std::vector<std::vector<int>> seen;
    afterNextPaint = [&] {
        std::uint8_t given[12] = {}, other[12] = {};
        // The texture now bound: its width, first and last pixels, and its min filter.
        const auto bound = [] {
            GLint width = 0, minFilter = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
            std::uint8_t texels[12] = {};
            if (width == 2)
                glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
            return std::vector<int>{width, texels[0], texels[1], texels[2], texels[9], texels[10], texels[11],
                                    minFilter == GL_NEAREST};
        };
        const auto give = [&](const std::uint8_t* picture, int width = 2) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, width, 0, GL_RGB, GL_UNSIGNED_BYTE, picture);
            seen.push_back(bound());
        };
        const auto paint = [](std::uint8_t* picture, std::uint8_t r, std::uint8_t g, std::uint8_t b, int from = 0) {
            for (int pixel = from; pixel < 4; ++pixel)
                picture[3 * pixel] = r, picture[3 * pixel + 1] = g, picture[3 * pixel + 2] = b;
        };
        paint(given, 200, 0, 0);
        give(given);
        give(given);
        paint(given, 0, 200, 0);
        give(given);
        give(given, 0);
        give(given);
        paint(given, 0, 0, 200, 3); // the last pixel alone
        give(given);
        paint(other, 200, 200, 0);
        give(other);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        give(given);
        give(other);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    };
    Start();
    const std::vector<std::vector<int>> expected = {
        {2, 200, 0, 0, 200, 0, 0, 1},   // the first time
        {2, 200, 0, 0, 200, 0, 0, 1},   // the same again
        {2, 0, 200, 0, 0, 200, 0, 1},   // changed in place
        {0, 0, 0, 0, 0, 0, 0, 1},       // no pixels
        {2, 0, 200, 0, 0, 200, 0, 1},   // the one before, again
        {2, 0, 200, 0, 0, 0, 200, 1},   // its last pixel changed
        {2, 200, 200, 0, 200, 200, 0, 1}, // another picture
        {2, 0, 200, 0, 0, 0, 200, 0},   // after the program changed its filter, each of the two
        {2, 200, 200, 0, 200, 200, 0, 0},
    };
    EXPECT_EQ(seen, expected);
}

// Ticks that fall due while the loop is busy merge into one; the timer
// keeps to its schedule.
TEST_F(HeadlessEvents, TicksThatFallDueTogetherMerge)
{
    TSession& greeting = Start();
    const auto ticksAfter = [&](int ms) {
        const long before = CountOf("OnTimer");
        greeting.Advance(ms);
        return CountOf("OnTimer") - before;
    };
    EXPECT_EQ(ticksAfter(49), 0);
    EXPECT_EQ(ticksAfter(1), 1);   // 50
    EXPECT_EQ(ticksAfter(500), 1); // 550: ten fell due
    EXPECT_EQ(ticksAfter(49), 0);  // 599
    EXPECT_EQ(ticksAfter(1), 1);   // 600, on the schedule
    EXPECT_EQ(AngleY, 9);
    // A late tick does not move the schedule: 670, 700, 750, 800 each tick.
    for (const int ms : {70, 30, 50, 50})
        EXPECT_EQ(ticksAfter(ms), 1) << ms;
}

TEST_F(HeadlessEvents, AResizeWhileMinimisedIsReportedBeforeThePaintAfterRestoring)
{
    TSession& greeting = Start();
    greeting.Minimise();
    greeting.Resize(200, 100);
    EXPECT_EQ(CountOf("OnResize"), 1) << "nothing is reported while nothing can be drawn";
    const std::size_t restored = Begun().size();
    greeting.Restore();
    const std::vector<std::string> expected = {"OnResize", "OnPaint"};
    EXPECT_EQ(NamesSince(restored), expected);
    ASSERT_GT(Begun().size(), restored);
    EXPECT_EQ(Begun()[restored].Width, 200);
    EXPECT_EQ(Begun()[restored].Height, 100);
    EXPECT_EQ(greeting.Frame().Width, 200);
    EXPECT_EQ(greeting.Frame().Height, 100);
}

TEST_F(HeadlessEvents, EveryChangeOfTheClientSizeIsOneResizeAndTheFrameFillsIt)
{
    TSession& greeting = Start();
    // (500 x 350 after 500 x 200: the height alone changes.)
    for (const auto& [width, height] : {std::pair{300, 300}, {500, 200}, {500, 350}, {120, 0}, {380, 324}}) {
        const long resizes = CountOf("OnResize");
        const std::size_t before = Begun().size();
        greeting.Resize(width, height);
        ASSERT_FALSE(NamesSince(before).empty());
        EXPECT_EQ(NamesSince(before).front(), "OnResize");
        EXPECT_EQ(CountOf("OnResize"), resizes + 1);
        EXPECT_EQ(greeting.Frame().Width, width);
        EXPECT_EQ(greeting.Frame().Height, height);
        // The whole frame drawn: its corners are sky, top and bottom.
        if (height > 0)
            for (const int y : {0, height - 1}) {
                const std::uint8_t* corner = greeting.Frame().At(0, y);
                EXPECT_NEAR(corner[0], 128, 2) << width << " x " << height << ", row " << y;
                EXPECT_NEAR(corner[2], 230, 2) << width << " x " << height << ", row " << y;
            }
    }
    const long resizes = CountOf("OnResize");
    greeting.Resize(380, 324);
    EXPECT_EQ(CountOf("OnResize"), resizes) << "the same size again";
    ExpectFacesIn(ImageOf(greeting.Frame()), 0, Coloured, 1);
}

// A picture that cannot be opened is reported before the window opens, and
// the pictures after it are not read; the window opens once the box is
// dismissed, and the cube turns.
TEST_F(HeadlessEvents, TheBoxComesBeforeTheWindowWhenAPictureIsMissing)
{
    const std::string folder = PictureFolder(3);
    TSession& greeting = Start(folder);
    ASSERT_EQ(greeting.Boxes().size(), 1u);
    const headless::TBox box = greeting.Boxes().front();
    EXPECT_EQ(box.Caption, "greeting");
    // canonical resolves links in the temporary folder's path, because the program names the file
    // from its working folder, where links are already resolved.
    EXPECT_EQ(box.Text, "Cannot open file \"" + std::filesystem::canonical(folder).string() +
                            "/images/3.bmp\". No such file or directory.");
    EXPECT_FALSE(greeting.WindowShown());
    EXPECT_EQ(greeting.FramesPresented(), 0);
    EXPECT_FALSE(greeting.Close()) << "nothing to click on but the box";

    ASSERT_TRUE(greeting.DismissBox());
    EXPECT_TRUE(greeting.Boxes().empty());
    EXPECT_TRUE(greeting.WindowShown());
    Ticks(47);
    // Faces below 3 had their pictures read before the failure; face 3 and those after it stay
    // white.
    ExpectFacesIn(ImageOf(greeting.Frame()), 141, [](int face) { return face < 3 ? Coloured(face) : White; }, 3);
}

// Boxes asked for while one is open stack; the one dismissed is the top
// one, the newest.
TEST_F(HeadlessEvents, DismissingTakesTheTopBoxAway)
{
    throwFrom = "OnTimer";
    ticksToThrowOn = 1;
    TSession& greeting = Start(PictureFolder(3));
    ASSERT_EQ(greeting.Boxes().size(), 1u);
    greeting.Advance(50); // the timer ticks under the box, and throws
    ASSERT_EQ(greeting.Boxes().size(), 2u);
    EXPECT_EQ(greeting.Boxes().back().Text, "OnTimer failed.");
    ASSERT_TRUE(greeting.DismissBox());
    ASSERT_EQ(greeting.Boxes().size(), 1u);
    EXPECT_NE(greeting.Boxes().front().Text.find("/images/3.bmp"), std::string::npos) << greeting.Boxes().front().Text;
}

// An exception from the paint and the resize handlers, as from the timer's
// (the shared behaviours), is shown in the box; while the box is open the
// timer goes on ticking and the paints go on drawing, and the loop carries
// on when it is dismissed.
TEST_F(HeadlessEvents, AnExceptionFromThePaintOrTheResizeIsShownWhileTicksAndPaintsGoOn)
{
    for (const char* handler : {"OnPaint", "OnResize"}) {
        SCOPED_TRACE(handler);
        TSession& greeting = Start();
        throwFrom = handler;
        ticksToThrowOn = 1;
        if (std::string(handler) == "OnResize")
            greeting.Resize(200, 200);
        else
            greeting.Advance(50);
        ASSERT_EQ(greeting.Boxes().size(), 1u);
        EXPECT_EQ(greeting.Boxes().front().Text, std::string(handler) + " failed.");
        const int angle = AngleY;
        const long frames = greeting.FramesPresented();
        Ticks(5);
        EXPECT_EQ(AngleY, angle + 15) << "ticks under the box";
        EXPECT_GE(greeting.FramesPresented(), frames + 5) << "paints under the box";
        ASSERT_TRUE(greeting.DismissBox());
        Ticks(1);
        EXPECT_EQ(AngleY, angle + 18);
        EXPECT_TRUE(greeting.Close());
        EXPECT_EQ(greeting.Wait(), 0);
        session.reset();
    }
}

TEST_F(HeadlessEvents, AnExceptionFromCreateIsShownBeforeTheWindowWhichStillOpensAndTurns)
{
    throwFrom = "OnCreate";
    TSession& greeting = Start();
    ASSERT_EQ(greeting.Boxes().size(), 1u);
    EXPECT_EQ(greeting.Boxes().front().Text, "OnCreate failed.");
    EXPECT_FALSE(greeting.WindowShown());
    Ticks(3);
    EXPECT_EQ(AngleY, 9) << "the timer was armed before FormCreate";
    greeting.DismissBox();
    EXPECT_TRUE(greeting.WindowShown());
    Ticks(1);
    ASSERT_FALSE(Begun().empty());
    EXPECT_EQ(Begun().back().Name, "OnPaint");
    EXPECT_EQ(Begun().back().AngleY, 12);
}

TEST_F(HeadlessEvents, AnExceptionFromDestroyIsShownAndShutdownGoesOn)
{
    TSession& greeting = Start();
    throwFrom = "OnDestroy";
    ASSERT_TRUE(greeting.Close());
    ASSERT_EQ(greeting.Boxes().size(), 1u);
    EXPECT_EQ(greeting.Boxes().front().Text, "OnDestroy failed.");
    const std::size_t before = trace.size();
    Ticks(5);
    EXPECT_EQ(trace.size(), before) << "no tick and no paint once shutdown has begun";
    greeting.DismissBox();
    EXPECT_EQ(greeting.Wait(), 0);
}

// ---- the shared behaviours, on the headless edition -------------------------

// The driver sees the program exactly: the ticks come on its clock, each
// handled before the next, and it sees every box and every frame.
class HeadlessRun : public editions::TRun, public editions::TExactView {
public:
    HeadlessRun(const editions::TStartSettings& settings) : previousFolder(std::filesystem::current_path())
    {
        ResetProgramState();
        throwFrom = settings.ThrowTick > 0 ? "OnTimer" : "";
        ticksToThrowOn = static_cast<int>(settings.ThrowTick);
        stopAfterTicks = settings.StopTicks;
        TApplication::SetEventObserverForTesting(Observe);
        std::filesystem::current_path(settings.Folder);
        session = std::make_unique<TSession>(TStart{.Program = RunTheGreeting,
                                                    .ProgramPath = "greeting-probe",
                                                    .TimersAvailable = !settings.FailTimer});
    }
    ~HeadlessRun() override
    {
        session.reset();
        TApplication::SetEventObserverForTesting(nullptr);
        std::filesystem::current_path(previousFolder);
    }

    bool WindowShown() override { return session->WindowShown(); }
    Image ClientArea() override { return ImageOf(session->Frame()); }
    // A copy of the begins and ends so far; later ticks do not change what the caller holds.
    std::vector<editions::TEvent> Events() override { return trace; }
    // The clock moves on a tick at a time; a stopped timer lets none come.
    bool TicksReach(std::size_t total) override
    {
        // total counts from the start of the run, not from this call. The limit of 10,000 steps,
        // 500 s on the program's clock, ends the loop when the timer is stopped, and the result is
        // then false.
        for (int step = 0; step < 10'000 && editions::CountOf(trace, "OnTimer") < total; ++step)
            session->Advance(50);
        return editions::CountOf(trace, "OnTimer") >= total;
    }
    void Minimise() override { session->Minimise(); }
    void Restore() override { session->Restore(); }
    void Close() override { session->Close(); }
    bool BoxShown(const std::string& caption) override
    {
        const std::vector<headless::TBox> boxes = session->Boxes();
        // Only the last box in the list is compared, the same one BoxText reads.
        return !boxes.empty() && boxes.back().Caption == caption;
    }
    std::optional<std::string> BoxText() override
    {
        const std::vector<headless::TBox> boxes = session->Boxes();
        return boxes.empty() ? std::nullopt : std::optional(boxes.back().Text);
    }
    void DismissBox() override { session->DismissBox(); }
    std::string MissingPictureText(const std::string& folder) const override
    {
        return editions::TRun::MissingPictureText(std::filesystem::canonical(folder).string());
    }
    std::optional<int> ExitCode() override
    {
        if (session->Running())
            return std::nullopt; // it ends within the call that ended it
        return session->Wait();
    }

    editions::TExactView* Exact() override { return this; }
    // A window with no frame: its client area is the described 380 x 324.
    std::pair<int, int> StartingClientSize() override { return {380, 324}; }
    std::size_t BoxesOpen() override { return session->Boxes().size(); }
    long FramesPresented() override { return session->FramesPresented(); }

private:
    std::filesystem::path previousFolder;
    std::unique_ptr<TSession> session;
};

class HeadlessEdition : public editions::TEdition {
public:
    std::unique_ptr<editions::TRun> Start(const editions::TStartSettings& settings) override
    {
        return std::make_unique<HeadlessRun>(settings);
    }
    // This driver's own words for the exception (Observe).
    std::string ThrownText(long) const override { return "OnTimer failed."; }
};

// Initialising this constant is what makes the call, before main begins, so the shared cases are
// in place by the time the tests are run.
const bool registered = editions::RegisterSharedBehaviours<HeadlessEdition>("Headless");

} // namespace
