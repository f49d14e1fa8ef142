// The greeting on Wayland compositors, as Qt picks its Wayland plugin on a
// desktop session: weston, where Qt draws the title bar itself (nested in
// Xvfb, so that xdotool can click and type into it), and sway, which draws
// its own title bars.
#include "greeting_run.h"
#include "run_checks.h"
#include "screen_checks.h"
#include "shared_behaviours.h"

#include <gtest/gtest.h>

#include <thread>

using namespace desktop;

namespace {

// The greeting's client area on the output: the box of sky-blue pixels,
// once it is the same in two screenshots (weston fades a new window in).
Image ClientArea(const Compositor& compositor, Rect* where = nullptr)
{
    Image output;
    Rect box, last;
    Eventually([&] {
        output = compositor.Screenshot();
        box = BoxOf(output, IsSky);
        const bool steady = box.width > 0 && box.x == last.x && box.y == last.y && box.width == last.width &&
                            box.height == last.height;
        last = box;
        return steady;
    }, 5s);
    if (where)
        *where = box;
    return Crop(output, box);
}

bool Painted(const Greeting& greeting, size_t times = 1) { return greeting.Count("OnPaint end") >= times; }

// Pictures on the cube, turning at about 60 degrees a second; returns the
// client area as it was first seen.
Image ExpectPicturesTurning(const Compositor& compositor, Greeting& greeting)
{
    Image client;
    ExpectOnScreen([&] { return ClientArea(compositor); }, [&](const Image& seen) {
        client = seen;
        EXPECT_GT(ColouredInTheMiddle(client), 100) << "no pictures on the cube";
    });
    // Ticks every 50 ms: usually no quicker than 45, and at 75 or less in
    // a quarter of them however busy the machine is.
    const TurnRates rate = TurnRate(greeting);
    EXPECT_LT(rate.usual, 66);
    EXPECT_GT(rate.quickest, 40);
    return client;
}

// ---- the shared behaviours, on weston -----------------------------------------

// A message box of Qt's on the output: its grey, in a good part of the
// output outside the greeting's window (whose title bar Qt draws in the
// same grey).
bool BoxOnTheOutput(const Compositor& compositor)
{
    const Image output = compositor.Screenshot();
    const Rect client = BoxOf(output, IsSky);
    const auto inWindow = [&](int x, int y) {
        return client.width > 0 && x >= client.x - 10 && x < client.x + client.width + 10 && y >= client.y - 50 &&
               y < client.y + client.height + 10;
    };
    int boxPixels = 0;
    for (int y = 0; y < output.height; y += 2)
        for (int x = 0; x < output.width; x += 2)
            boxPixels += !inWindow(x, y) && Near(output.At(x, y), 239, 239, 239, 3);
    return boxPixels > 2000;
}

// The close button of the title bar Qt draws above the client area, clicked
// as a hand would: the last dark glyph at the right of the bar.
void ClickTheCloseButton(const Compositor& weston, Greeting& greeting)
{
    Rect client;
    ClientArea(weston, &client);
    ASSERT_GT(client.width, 0);
    const Image output = weston.Screenshot();
    const Rect titleBar{client.x + client.width - 26, client.y - 30, 26, 28};
    const Rect glyph = BoxOf(Crop(output, titleBar), [](const std::uint8_t* p) { return p[0] + p[1] + p[2] < 250; });
    ASSERT_GT(glyph.width, 3) << "no close button above the client area";
    const int x = titleBar.x + glyph.x + glyph.width / 2, y = titleBar.y + glyph.y + glyph.height / 2;
    // The pointer comes into weston's output from outside it (weston follows
    // a pointer only from the time it enters) and rests on the button
    // before the click, as a hand's would; a click that only brought the
    // window to the front is given again.
    const std::vector<std::string> click = {"xdotool", "mousemove", "1500", "1100", "sleep", "0.2", "mousemove",
                                            std::to_string(x), std::to_string(y), "sleep", "0.3", "click", "1"};
    for (int attempt = 0; attempt < 3 && greeting.Proc().Running(); ++attempt) {
        weston.Run(click);
        greeting.Proc().Wait(2s);
    }
}

class WestonRun : public editions::TRun {
public:
    WestonRun(const Compositor& weston, const editions::TStartSettings& settings)
        : weston(weston),
          greeting(weston, {.stopTicks = settings.StopTicks,
                            .throwTick = settings.ThrowTick,
                            .failTimer = settings.FailTimer,
                            .folder = settings.Folder})
    {
    }

    bool WindowShown() override { return BoxOf(weston.Screenshot(), IsSky).width > 0; }
    Image ClientArea() override { return ::ClientArea(weston); }
    std::vector<editions::TEvent> Events() override { return greeting.Events(); }
    bool TicksReach(std::size_t total) override
    {
        return Eventually([&] { return greeting.Count("OnTimer end") >= total; }, 15s);
    }
    void Minimise() override {}
    void Restore() override {}
    void Close() override { ClickTheCloseButton(weston, greeting); }
    // Seen as pixels only: any of Qt's boxes, whatever its caption.
    bool BoxShown(const std::string&) override { return BoxOnTheOutput(weston); }
    std::optional<std::string> BoxText() override { return std::nullopt; }
    // A key pressed before the box has the keyboard is lost (seen on a busy
    // machine): it is pressed again until the box has gone, that is, until
    // it is on none of two screenshots in a row (one taken as weston fades
    // the box in may show too little of it).
    void DismissBox() override
    {
        const auto gone = [&] {
            if (BoxOnTheOutput(weston))
                return false;
            std::this_thread::sleep_for(500ms);
            return !BoxOnTheOutput(weston);
        };
        for (int attempt = 0; attempt < 5; ++attempt) {
            weston.Run({"xdotool", "key", "Return"});
            if (Eventually([&] { return !greeting.Proc().Running() || gone(); }, 3s))
                return;
        }
    }
    std::optional<int> ExitCode() override { return greeting.Proc().Wait(30s); }

private:
    const Compositor& weston;
    Greeting greeting;
};

class WestonEdition : public editions::TEdition {
public:
    std::unique_ptr<editions::TRun> Start(const editions::TStartSettings& settings) override
    {
        return std::make_unique<WestonRun>(weston, settings);
    }
    std::string CannotMinimise() const override
    {
        return "on Wayland only the compositor's user minimises a window, and weston has no tool that does";
    }

private:
    const Compositor weston{Compositor::Kind::Weston};
};

const bool registered = editions::RegisterSharedBehaviours<WestonEdition>("Weston");

} // namespace

TEST(Wayland, WestonShowsTheTexturedCubeTurningAtSixtyDegreesASecond)
{
    const Compositor weston(Compositor::Kind::Weston);
    Greeting greeting(weston, {.folder = BuildDir() + "/greeting-folder"});
    ASSERT_TRUE(Eventually([&] { return Painted(greeting, 3); })) << greeting.Proc().Stderr();
    EXPECT_EQ(weston.Run({"xdotool", "search", "--name", "^C "}).output, "") << "an X window, not a Wayland one";

    // Qt draws the title bar: the client area is the outer 380 x 324 less it.
    const Image first = ExpectPicturesTurning(weston, greeting);
    EXPECT_GT(first.width, 360);
    EXPECT_LE(first.width, 380);
    EXPECT_GT(first.height, 260);
    EXPECT_LT(first.height, 324);
    EXPECT_NE(ClientArea(weston).rgb, first.rgb) << "the cube does not turn on the screen";
}

TEST(Wayland, FirstFrameFillsTheClientAreaAtScaleOneAndTwo)
{
    const Compositor weston(Compositor::Kind::Weston);
    for (const char* scale : {"1", "2"}) {
        Greeting greeting(weston, {.stopTicks = 0, .env = {{"QT_SCALE_FACTOR", scale}}});
        ASSERT_TRUE(Eventually([&] { return Painted(greeting); })) << greeting.Proc().Stderr();
        ExpectOnScreen([&] { return ClientArea(weston); }, [&](const Image& client) {
            EXPECT_GT(client.width, std::atoi(scale) * 360) << "scale " << scale;
            ExpectFrontFaceInMiddleThird(client);
        });
        greeting.Proc().Kill();
    }
}

TEST(Wayland, SwayShowsTheTexturedCubeTurningAndClosesOnRequest)
{
    const Compositor sway(Compositor::Kind::Sway);
    Greeting greeting(sway, {.folder = BuildDir() + "/greeting-folder"});
    ASSERT_TRUE(Eventually([&] { return Painted(greeting, 3); })) << greeting.Proc().Stderr();
    // sway tiles it: a size of the compositor's choosing, which is kept.
    const Image client = ExpectPicturesTurning(sway, greeting);
    EXPECT_GT(client.width, 1000);
    EXPECT_GT(client.height, 700);

    sway.Run({"swaymsg", "kill"});
    ExpectClosedOnceWithZero(greeting);
}

TEST(Wayland, WithoutEGLTheWindowStillOpensInItsBackgroundColour)
{
    const Compositor weston(Compositor::Kind::Weston);
    Greeting greeting(weston, {.env = {{"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent.json"}}});
    // The palette's button colour, the whole 380 x 324 of it.
    const auto background = [](const std::uint8_t* p) { return Near(p, 239, 239, 239, 0); };
    Rect window;
    EXPECT_TRUE(Eventually([&] {
        window = BoxOf(weston.Screenshot(), background);
        return window.width >= 370 && window.height >= 300;
    })) << window.width << "x" << window.height << " " << greeting.Proc().Stderr();
    EXPECT_TRUE(greeting.Proc().Running());
}
