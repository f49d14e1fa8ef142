// The greeting's window on a real X display with openbox, looked at with the
// same tools a person's eyes stand in for: xprop, xwininfo, screenshots.
#include "greeting_run.h"
#include "run_checks.h"
#include "screen_checks.h"
#include "shared_behaviours.h"
#include "x11_edition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace desktop;

namespace {

bool HasLine(const Greeting& greeting, const std::string& prefix) { return greeting.Count(prefix) > 0; }

// xdotool returns once the request is sent, not once it is carried out, so a caller must wait for
// the "OnResize end" line with the new size before it looks at the screen.
void Resize(const std::string& window, int width, int height)
{
    Desktop().Run({"xdotool", "windowsize", window, std::to_string(width), std::to_string(height)});
}

// The variable exists for its initialiser: it runs during static initialisation, so the shared
// tests are registered with GoogleTest before main starts running tests.
const bool registered = editions::RegisterSharedBehaviours<X11Edition>("X11");

} // namespace

TEST(X11, OpensWithItsCaptionBoundsNameAndIcon)
{
    // Without the probe the application's title is "greeting", which the class and icon name
    // checks below expect; the probed runs in this file title their boxes "greeting-probe".
    Greeting greeting(Desktop(), {.probe = false});
    const std::string window = GreetingWindow();
    ASSERT_FALSE(window.empty()) << greeting.Proc().Stderr();

    // xprop prints the property's type as well as its value, so comparing the whole line pins the
    // encoding and the closing line break too.
    EXPECT_EQ(Property(Desktop(), window, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"" + std::string(Caption) + "\"\n");
    // The Cyrillic letter that looks the same takes two bytes in UTF-8 (D0 A1), so the first two
    // bytes equal 43 20 only for a Latin C followed by a space.
    EXPECT_EQ(std::string(Caption).substr(0, 2), "\x43 ") << "the caption starts with the Latin C";
    // The old property too, for window managers and tools that read only it.
    EXPECT_EQ(Property(Desktop(), window, "WM_NAME"), "WM_NAME(COMPOUND_TEXT) = \"" + std::string(Caption) + "\"\n");
    EXPECT_EQ(Property(Desktop(), window, "WM_CLASS"), "WM_CLASS(STRING) = \"greeting\", \"greeting\"\n");
    // Task bars and icon boxes show the application's title, not the caption.
    EXPECT_EQ(Property(Desktop(), window, "WM_ICON_NAME"), "WM_ICON_NAME(STRING) = \"greeting\"\n");
    EXPECT_EQ(Property(Desktop(), window, "_NET_WM_ICON_NAME"), "_NET_WM_ICON_NAME(UTF8_STRING) = \"greeting\"\n");

    Rect frame;
    // The window manager may still be placing the window after it has appeared, hence the polling.
    // The lambda stores every measurement in frame, so a failure prints the last geometry seen.
    EXPECT_TRUE(Eventually([&] { return (frame = FrameGeometry(Desktop(), window)) == DescribedFrame; }, 5s)) << frame;

    const std::string icon = Property(Desktop(), window, "_NET_WM_ICON");
    EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << icon.substr(0, 200);

    // The window manager sets this property from the hints the window gives, so it shows what
    // openbox will really let a user do.
    const std::string actions = Property(Desktop(), window, "_NET_WM_ALLOWED_ACTIONS");
    for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ"})
        EXPECT_NE(actions.find(action), std::string::npos) << action;
}

TEST(X11, FirstFrameShowsOnlyTheFrontFaceOnSkyBlue)
{
    Greeting greeting(Desktop(), {.stopTicks = 0});
    const std::string window = GreetingWindow();
    ASSERT_FALSE(window.empty());
    // A window can be found before anything is drawn in it; a finished paint has to come before
    // the screenshot.
    ASSERT_TRUE(Eventually([&] { return HasLine(greeting, "OnPaint end"); }));
    ExpectOnScreen([&] { return SteadyScreenshot(Desktop(), window); }, ExpectFrontFaceInMiddleThird);

    // Floating-point exceptions were masked before the window existed.
    EXPECT_TRUE(HasLine(greeting, "fpu 0x133f"));
}

TEST(X11, TicksThatFallDueWhileTheLoopIsBusyAreMerged)
{
    Greeting greeting(Desktop(), {.blockTick = 10});
    ASSERT_TRUE(Eventually([&] { return greeting.Count("OnTimer end") >= 20; }));
    // Twenty ticks fell due during the busy second; they come as one, and
    // the ticks after it keep their 50 ms pace.
    std::vector<editions::TEvent> ticks;
    // Handlers leave an event at their beginning and at their end. Keeping the ended ones makes
    // index i the tick numbered i + 1, so ticks[9] is the tenth, the one that blocks.
    for (const editions::TEvent& event : greeting.Events())
        if (event.Name == "OnTimer" && event.End)
            ticks.push_back(event);
    ASSERT_GE(ticks.size(), 20u);
    // A tick turns the cube by 3 degrees, so the tenth ends at 30 and the next at 33. A program
    // making up for the lost second, 20 ticks of 50 ms, would jump by 60 degrees more and fail
    // here.
    EXPECT_EQ(ticks[9].AngleY, 30);
    EXPECT_EQ(ticks[10].AngleY, 33) << "the next tick after the busy second";
    // On the program's clock: the tenth tick's handler held the loop up for
    // the second; the one tick that fell due meanwhile may follow at once,
    // and those after it keep their pace, none queued up back to back.
    const std::vector<double> times = greeting.Times("OnTimer end");
    // Both times are taken at the end of a handler, so the gap from the ninth to the tenth
    // contains the whole blocked second. 900 leaves some slack below 1000 ms.
    EXPECT_GE(times[9] - times[8], 900) << "the loop was not held up";
    // The gap between the tenth and eleventh ticks, times[10] - times[9], is left out because the
    // merged tick may follow at once. From the twelfth on, half the 50 ms pace is enough: late
    // ticks on a busy machine pass, while a backlog delivered back to back has gaps near zero.
    for (size_t i = 11; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 25) << "tick " << i + 1 << " was queued up";
}

TEST(X11, WithoutAWindowManagerTheClientAreaIsTheWholeBounds)
{
    // Declared before the greeting and so destroyed after it: the X server outlives the program
    // that is connected to it. The same order matters wherever a test makes its own display.
    const Display bare(false);
    Greeting greeting(bare, {.probe = false});
    const std::string window = GreetingWindow(bare);
    ASSERT_FALSE(window.empty()) << greeting.Proc().Stderr() << bare.Run({"xwininfo", "-root", "-tree"}).output;
    EXPECT_EQ(ClientGeometry(bare, window), DescribedFrame);
}

TEST(X11, SquareClientShowsTheCubeUndistorted)
{
    Greeting greeting(Desktop(), {.stopTicks = 0});
    const std::string window = GreetingWindow();
    ASSERT_TRUE(Eventually([&] { return HasLine(greeting, "OnPaint end"); }));
    Resize(window, 300, 300);
    // The size in the line tells this resize from the one at opening, so the screenshot is not
    // taken of the old client area.
    ASSERT_TRUE(Eventually([&] { return HasLine(greeting, "OnResize end 0 0 300x300"); }));
    ExpectOnScreen([&] { return SteadyScreenshot(Desktop(), window); }, [](const Image& image) {
        ASSERT_EQ(image.width, 300);
        ASSERT_EQ(image.height, 300);
        ExpectFrontFaceInMiddleThird(image);
        const Rect box = BoxOf(image, IsWhite);
        // In a square client the front face must cover as many pixels across as down; a view that
        // stretched the cube would make its white box oblong.
        EXPECT_EQ(box.width, box.height);
    });
}

TEST(X11, ClientWithoutHeightNeitherCrashesNorLeavesGarbage)
{
    Greeting greeting(Desktop(), {.stopTicks = 0});
    const std::string window = GreetingWindow();
    ASSERT_TRUE(Eventually([&] { return HasLine(greeting, "OnPaint end"); }));
    // X has no zero-sized windows; the smallest client is one pixel high.
    Resize(window, 300, 1);
    ASSERT_TRUE(Eventually([&] { return HasLine(greeting, "OnResize end 0 0 300x1"); }));
    // The resize must be followed by a paint, so drawing at a height of one pixel has really been
    // tried before the process is checked. The first LastEvent call guards the second against a
    // trace without events.
    ASSERT_TRUE(Eventually([&] { return LastEvent(greeting) && LastEvent(greeting)->Name == "OnPaint"; }));
    EXPECT_TRUE(greeting.Proc().Running());

    // Growing again shows that the extreme ratio of 300 to 1 left nothing behind in the view.
    Resize(window, 240, 240);
    ASSERT_TRUE(Eventually([&] { return HasLine(greeting, "OnResize end 0 0 240x240"); }));
    ExpectOnScreen([&] { return SteadyScreenshot(Desktop(), window); }, ExpectFrontFaceInMiddleThird);
}

// openbox's per-application rules stand in for a start-up show command.
struct RuledDesktop {
    // The order matters: openbox reads its rules when it starts, so the file must be complete by
    // then. The stream is a temporary, flushed and closed at the end of its statement, before the
    // display is made. The star in the class lets the rule match the probe's name as well.
    explicit RuledDesktop(const std::string& rule) : folder(TemporaryFolder())
    {
        std::ofstream(folder + "/rc.xml") << "<?xml version=\"1.0\"?>\n"
                                             "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><applications>"
                                             "<application class=\"greeting*\">" << rule
                                          << "</application></applications></openbox_config>\n";
        display = std::make_unique<Display>(true, std::vector<std::string>{},
                                            std::vector<std::string>{"--config-file", folder + "/rc.xml"});
    }
    // The body runs before the members are destroyed, so the folder goes while the display is
    // still up; openbox has read the rules long before.
    ~RuledDesktop() { std::filesystem::remove_all(folder); }
    std::string folder;
    // A pointer, because the display can be made only after the constructor's body has written the
    // rules.
    std::unique_ptr<Display> display;
};

TEST(WindowManager, StartMaximisedByARuleStaysMaximised)
{
    const RuledDesktop ruled("<maximized>yes</maximized>");
    const Display& desktop = *ruled.display;
    Greeting greeting(desktop, {.stopTicks = 0});
    const std::string window = GreetingWindow(desktop);
    ASSERT_FALSE(window.empty()) << greeting.Proc().Stderr();
    ASSERT_TRUE(Eventually([&] { return HasLine(greeting, "OnPaint end"); }));
    std::this_thread::sleep_for(500ms); // time for a fitting that would undo it

    // Read once after the pause and not polled: polling would accept a maximised state that is
    // undone a moment later.
    const std::string state = Property(desktop, window, "_NET_WM_STATE");
    EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << state;
    const Rect client = ClientGeometry(desktop, window);
    EXPECT_EQ(client.width, 1600);
    // The width is exactly the screen's, but the title bar takes part of the height, so that is
    // only bounded from below.
    EXPECT_GT(client.height, 1100);
    ExpectOnScreen([&] { return SteadyScreenshot(desktop, window); }, [&](const Image& image) {
        EXPECT_EQ(image.width, client.width);
        ExpectFrontFaceInMiddleThird(image);
    });
}

TEST(WindowManager, StartMinimisedByARuleShowsTheBoundsOnRestore)
{
    const RuledDesktop ruled("<iconic>yes</iconic>");
    const Display& desktop = *ruled.display;
    Greeting greeting(desktop);
    std::string window;
    // A minimised window is not on view, so it is looked up with FindWindows, which finds it where
    // WindowExists below must not. Ten ticks, about half a second, show that the timer runs while
    // minimised and give a wrong paint time to turn up.
    ASSERT_TRUE(Eventually([&] {
        const std::vector<std::string> windows = FindWindows(desktop, CaptionPattern);
        window = windows.empty() ? "" : windows.front();
        return !window.empty() && greeting.Count("OnTimer end") >= 10;
    })) << greeting.Proc().Stderr();
    EXPECT_FALSE(WindowExists(desktop, CaptionPattern)) << "shown although the rule starts it minimised";
    // Without "end" the prefix also matches a paint that has merely begun.
    EXPECT_EQ(greeting.Count("OnPaint"), 0u);

    desktop.Run({"xdotool", "windowactivate", window});
    ASSERT_FALSE(GreetingWindow(desktop).empty());
    Rect frame;
    EXPECT_TRUE(Eventually([&] { return (frame = FrameGeometry(desktop, window)) == DescribedFrame; }, 5s)) << frame;
    ASSERT_TRUE(Eventually([&] { return HasLine(greeting, "OnPaint end"); }));
    const Image image = SteadyScreenshot(desktop, window);
    ASSERT_GT(image.width, 2);
    // The cube has been turning, so there is no known face to compare; a corner pixel of sky shows
    // that the view was drawn. The width check above keeps the pixel inside the image.
    EXPECT_TRUE(IsSky(image.At(1, 1)));
}

TEST(X11, DestroyedByAnotherClientItEndsAsACloseDoes)
{
    Greeting greeting(Desktop());
    const std::string window = GreetingWindow();
    ASSERT_TRUE(Eventually([&] { return greeting.Count("OnPaint end") > 3; }));
    // windowclose destroys the window outright instead of asking the program to close it, so the
    // program learns of it only when the window is already gone.
    Desktop().Run({"xdotool", "windowclose", window});
    const auto exitCode = greeting.Proc().Wait(10s);
    ASSERT_TRUE(exitCode.has_value()) << "runs on without its window";
    EXPECT_EQ(*exitCode, 0) << greeting.Proc().Stderr();
    EXPECT_EQ(greeting.Count("OnDestroy end"), 1u);
    ASSERT_TRUE(LastEvent(greeting));
    EXPECT_EQ(LastEvent(greeting)->Name, "OnDestroy");
}

TEST(X11, AnErrorBoxDestroyedByAnotherClientCountsAsDismissed)
{
    // The new folder holds no pictures, so an error box comes up before the greeting's window
    // does.
    Greeting greeting(Desktop(), {.folder = TemporaryFolder()});
    const std::string box = WaitForWindow(Desktop(), "^greeting-probe$");
    ASSERT_FALSE(box.empty());
    Desktop().Run({"xdotool", "windowclose", box});
    EXPECT_FALSE(GreetingWindow().empty()) << "the window never opened";
    EXPECT_TRUE(Eventually([&] { return greeting.Count("OnPaint end") > 3; }));
    EXPECT_TRUE(greeting.Proc().Running());
}

// A handler's error box (that ticks and paints go on under it is a shared
// behaviour) is a window of its own, titled with the application's title:
// its text is copied exactly, and Return dismisses it.
TEST(X11, AHandlersErrorBoxIsCopiedExactlyAndReturnDismissesIt)
{
    Greeting greeting(Desktop(), {.throwTick = 5});
    const std::string box = WaitForWindow(Desktop(), "^greeting-probe$");
    ASSERT_FALSE(box.empty()) << "no error box titled with the application title";

    const std::string copied = CopyFromBox(Desktop(), box, "Probe");
    EXPECT_EQ(copied, "Probe failure at tick 5.");

    // The key goes to whichever window has the focus; --sync waits until the box is active, so
    // that Return does not land elsewhere.
    Desktop().Run({"xdotool", "windowactivate", "--sync", box, "key", "Return"});
    ASSERT_TRUE(Eventually([&] { return !WindowExists(Desktop(), "^greeting-probe$"); }));
    // Counted after the box has gone, so the ticks that went on under it do not help: from 12,
    // say, the count must reach 18.
    const size_t ticksAfterBox = greeting.Count("OnTimer end");
    EXPECT_TRUE(Eventually([&] { return greeting.Count("OnTimer end") > ticksAfterBox + 5; }));
    EXPECT_TRUE(WindowExists(Desktop(), CaptionPattern));
    EXPECT_TRUE(greeting.Proc().Running());
}

TEST(X11, ALongPathWrapsInTheBoxAndIsCopiedExactly)
{
    // One folder name of 240 letters: no place to break it but anywhere.
    const std::string top = TemporaryFolder();
    // 240 letters stay below the usual limit of 255 bytes for one file name, so the folder can
    // still be created.
    const std::string folder = top + "/" + std::string(240, 'w');
    std::filesystem::create_directories(folder);
    Greeting greeting(Desktop(), {.folder = folder});
    const std::string box = WaitForWindow(Desktop(), "^greeting-probe$");
    ASSERT_FALSE(box.empty());
    const Rect frame = FrameGeometry(Desktop(), box);
    EXPECT_GE(frame.x, 0);
    EXPECT_LE(frame.x + frame.width, 1600) << "the box runs off the screen";
    // On one row the path could not fit: 240 letters at even 5 pixels each take 1200. The width
    // limit and the least height together show that it is wrapped.
    EXPECT_LT(frame.width, 1000);
    EXPECT_GT(frame.height, 140) << "the path is not wrapped: " << frame.width << "x" << frame.height;
    // The breaks belong to the display alone; a line break or space put into the path by wrapping
    // would make the copy differ.
    EXPECT_EQ(CopyFromBox(Desktop(), box, "Cannot"),
              "Cannot open file \"" + folder + "/images/1.bmp\". No such file or directory.");
    // The box is still open and nobody dismisses it, so the program is killed before its folder is
    // removed.
    greeting.Proc().Kill();
    std::filesystem::remove_all(top);
}

TEST(X11, ScaledDesktopStillMapsTheViewOntoTheWholeClientArea)
{
    Greeting greeting(Desktop(), {.stopTicks = 0, .env = {{"QT_SCALE_FACTOR", "2"}}});
    const std::string window = GreetingWindow();
    ASSERT_TRUE(Eventually([&] { return HasLine(greeting, "OnPaint end"); }));
    ExpectOnScreen([&] { return SteadyScreenshot(Desktop(), window); }, [](const Image& image) {
        // Qt doubles its logical sizes here. A view set in logical units would fill half the width
        // and half the height, a quarter of the client area, and the face would miss the middle.
        EXPECT_GT(image.width, 600) << "the client area is in device pixels";
        ExpectFrontFaceInMiddleThird(image);
    });
}

TEST(Environment, NoReachableDisplayGivesOneLineAndExitCodeOne)
{
    // Wayland sockets are looked up by name in this folder. An empty one makes sure that no
    // compositor of the session running the tests is reached.
    const std::string runtime = TemporaryFolder();
    struct Case {
        const char* display;
        const char* waylandDisplay;
        const char* sessionType;
        const char* platform;
        const char* says;
    };
    // The cases also fix which system the message blames: in the last, an X display and a
    // compositor are both named and both unreachable, and the platform setting makes the line
    // speak of Wayland.
    for (const Case& c : std::initializer_list<Case>{
             {"\x01", "\x01", "\x01", "\x01", "DISPLAY is not set"},
             {"", "\x01", "\x01", "\x01", "DISPLAY is not set"},
             {":4242", "\x01", "\x01", "\x01", "cannot open the display \":4242\""},
             {"\x01", "no-such-compositor", "\x01", "\x01", "Wayland display \"no-such-compositor\""},
             {"\x01", "\x01", "wayland", "\x01", "Wayland display \"wayland-0\""},
             {":4242", "no-such-compositor", "\x01", "wayland", "Wayland display \"no-such-compositor\""},
         }) {
        // The pictures are there, so a missing file cannot be what ends the program with code 1.
        Process greeting({BuildDir() + "/greeting"},
                         {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", c.waylandDisplay}, {"XDG_SESSION_TYPE", c.sessionType},
                          {"QT_QPA_PLATFORM", c.platform}, {"XDG_RUNTIME_DIR", runtime}},
                         FolderWithEmptyPictures());
        const auto exitCode = greeting.Wait(10s);
        ASSERT_TRUE(exitCode.has_value());
        EXPECT_EQ(*exitCode, 1) << c.says;
        const std::string message = greeting.Stderr();
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        // The word comes from Qt's own advice when no platform plugin starts; the greeting must
        // report the failure before Qt does.
        EXPECT_EQ(message.find("Reinstalling"), std::string::npos) << message;
    }
}

// Mesa's shader cache lives under ~/.cache and ends the process with SIGBUS
// when that disk is full. Where the disk has room the cache is used (it
// saves a start about a third of its time); on a full one the greeting
// lives on without it. The full disk is a tmpfs mounted in a mount
// namespace of the greeting's own (unshare), so nothing outside sees it.
TEST(Environment, AFullDiskUnderTheCacheFolderDoesNotEndTheGreeting)
{
    const std::string cache = TemporaryFolder();
    const std::string greeting = BuildDir() + "/greeting";
    // The full disk comes first: its mount hides the real folder, which stays empty, so a cache
    // found there after the second run was written by that run.
    const struct {
        const char* disk;
        const char* setup;
        bool cached;
    } cases[] = {
        {"full", "mount -t tmpfs -o size=256k tmpfs \"$0\" && cat /dev/zero > \"$0/fill\" 2>/dev/null; ", false},
        {"with room", "", true},
    };
    for (const auto& c : cases) {
        // After sh -c the next arguments become $0 and $1, here the cache folder and the program.
        // unshare -r maps the user to root inside the namespace, which allows the mount. exec
        // replaces the shell, so Running and Kill below act on the greeting itself.
        Process process({"/usr/bin/unshare", "-rm", "sh", "-c", std::string(c.setup) + "exec \"$1\"", cache, greeting},
                        {{"DISPLAY", Desktop().Name()}, {"XDG_CACHE_HOME", cache}, {"MESA_SHADER_CACHE_DISABLE", "\x01"}},
                        BuildDir() + "/greeting-folder");
        ASSERT_FALSE(GreetingWindow().empty()) << c.disk << ": " << process.Stderr();
        // A window on the screen is not proof enough: the full disk does its harm when the cache
        // is written, so the process gets time to reach that.
        std::this_thread::sleep_for(1500ms);
        EXPECT_TRUE(process.Running()) << c.disk << ": " << process.Stderr();
        process.Kill();
        // Both runs share one desktop, and the next would take a window left over from this one
        // for its own.
        ASSERT_TRUE(Eventually([&] { return !WindowExists(Desktop(), CaptionPattern); }));
        if (c.cached) { // the full disk's files are seen only inside its namespace
            EXPECT_TRUE(std::filesystem::exists(cache + "/mesa_shader_cache")) << "the cache is not used";
        }
    }
    std::filesystem::remove_all(cache);
}

TEST(Environment, DisplayWithoutGLXStillOpensTheWindow)
{
    const Display plain(true, {"-extension", "GLX"});
    for (const char* integration : {"none", "\x01"}) {
        Greeting greeting(plain, {.stopTicks = 0, .env = {{"QT_XCB_GL_INTEGRATION", integration}}});
        const std::string window = GreetingWindow(plain);
        ASSERT_FALSE(window.empty()) << greeting.Proc().Stderr();
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(greeting.Proc().Running()) << greeting.Proc().Stderr();
        if (std::string(integration) == "none") {
            // No GL at all: the window shows its plain background colour.
            const Image image = SteadyScreenshot(plain, window);
            ASSERT_GT(image.width, 0);
            const std::uint8_t* first = image.At(0, 0);
            EXPECT_FALSE(IsSky(first));
            // A tolerance of 0: the centre must have exactly the corner's colour, so no trace of a
            // cube is drawn.
            EXPECT_TRUE(Near(image.At(image.width / 2, image.height / 2), first[0], first[1], first[2], 0));
            EXPECT_GT(first[0] + first[1] + first[2], 0) << "background left black";
        }
        plain.Run({"xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "alt+F4"});
        // An empty result, a program still running after 10 seconds, fails the comparison as well.
        // The wait also clears the display for the next pass.
        EXPECT_EQ(greeting.Proc().Wait(10s), std::optional<int>(0));
    }
}
