// The face pictures on the screen: which picture shows on which face, the
// right way round, and what a missing or empty picture does.
#include "cube_pictures.h"
#include "greeting_run.h"
#include "locales.h"
#include "screen_checks.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace desktop;

namespace {

// Runs the greeting until `ticks` ticks have turned the cube by 3 degrees
// each, then checks every face turned towards the viewer.
template <class Expected>
void ExpectFacesAfterTicks(const std::string& folder, int ticks, Expected expected, int mustSee)
{
    Greeting greeting(Desktop(), {.stopTicks = ticks, .folder = folder});
    const std::string window = GreetingWindow();
    ASSERT_FALSE(window.empty()) << greeting.Proc().Stderr();
    ASSERT_TRUE(Eventually([&] { return greeting.Count("OnTimer end") == size_t(ticks); }));
    ASSERT_TRUE(Eventually([&] { return greeting.Trace().back().rfind("OnPaint end", 0) == 0; }));
    ExpectOnScreen([&] { return SteadyScreenshot(Desktop(), window); },
                   [&](const Image& image) { ExpectFacesIn(image, 3.0 * ticks, expected, mustSee); });
}

} // namespace

// Face 2 (y = -0.5) is never turned towards the viewer: both turns are by
// the same angle, which keeps its normal at or below the view plane.
TEST(Pictures, EachPictureShowsOnItsFaceTheRightWayRound)
{
    const std::string folder = PictureFolder();
    ExpectFacesAfterTicks(folder, 0, Coloured, 1);   // face 4, head-on, turned by 180 degrees
    ExpectFacesAfterTicks(folder, 15, Coloured, 3);  // 45 degrees: faces 3, 4, 5
    ExpectFacesAfterTicks(folder, 45, Coloured, 3);  // 135 degrees: faces 1, 5, 6
}

// Mesa's largest texture side is 16384: a picture that wide or that high
// shows; one pixel more either way cannot be uploaded, and its face must
// not show the picture drawn before it.
TEST(Pictures, APictureLargerThanTheGLTakesLeavesOnlyItsFaceWhite)
{
    const struct {
        int width, height;
        bool shows;
    } cases[] = {{16384, 4, true}, {4, 16384, true}, {16385, 4, false}, {4, 16385, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string folder = PictureFolder();
        WritePicture(folder + "/images/4.bmp", FaceColours[3], c.width, c.height);
        ExpectFacesAfterTicks(folder, 0, [&](int face) { return face == 4 && !c.shows ? White : Coloured(face); }, 1);
    }
}

TEST(Pictures, AMissingPictureIsReportedOnceAndTheFacesBeforeItStillShow)
{
    const std::string folder = PictureFolder(3);
    Greeting greeting(Desktop(), {.stopTicks = 45, .folder = folder});
    const std::string box = WaitForWindow(Desktop(), "^greeting-probe$");
    ASSERT_FALSE(box.empty());
    EXPECT_FALSE(WindowExists(Desktop(), CaptionPattern)) << "the box comes before the window";

    const std::string copied = CopyFromBox(Desktop(), box);
    EXPECT_EQ(copied, "Cannot open file \"" + folder + "/images/3.bmp\". No such file or directory.");
    Desktop().Run({"xdotool", "windowactivate", "--sync", box, "key", "Return"});

    const std::string window = GreetingWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Eventually([&] { return greeting.Count("OnTimer end") == 45; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(WindowExists(Desktop(), "^greeting-probe$")) << "a second box";

    // 135 degrees: face 1 shows its picture, faces 5 and 6 are white.
    const Image image = SteadyScreenshot(Desktop(), window);
    const auto rest = [&](int face) { return PixelAt(image, Turn(PointOnFace(face, 0.75, 0.75), 135)); };
    EXPECT_TRUE(Near(rest(1), 255, 0, 0, 8));
    EXPECT_TRUE(Near(rest(5), 255, 255, 255, 0));
    EXPECT_TRUE(Near(rest(6), 255, 255, 255, 0));
}

TEST(Pictures, TheBoxSpeaksTheUsersLanguageWhateverTheLocalesCharacterSet)
{
    const std::string locales = TemporaryFolder();
    ASSERT_TRUE(BuildRussianLocales(locales));
    for (const char* locale : RussianLocales) {
        const std::string folder = TemporaryFolder();
        Greeting greeting(Desktop(), {.env = {{"LOCPATH", locales}, {"LC_ALL", locale}}, .folder = folder});
        const std::string box = WaitForWindow(Desktop(), "^greeting-probe$");
        ASSERT_FALSE(box.empty()) << locale;
        EXPECT_EQ(CopyFromBox(Desktop(), box, "Cannot"),
                  "Cannot open file \"" + folder + "/images/1.bmp\". Нет такого файла или каталога.")
            << locale;
        Desktop().Run({"xdotool", "windowactivate", "--sync", box, "key", "Return"});
        EXPECT_TRUE(Eventually([&] { return greeting.Count("OnPaint end") > 0; })) << locale;
        std::filesystem::remove_all(folder);
    }
    std::filesystem::remove_all(locales);
}

TEST(Pictures, TheDefaultPicturesGreetOutOfTheBox)
{
    Greeting greeting(Desktop(), {.probe = false, .folder = BuildDir() + "/greeting-folder"});
    const std::string window = GreetingWindow();
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(WindowExists(Desktop(), "^greeting$")) << "an error box";
    // The middle of the cube shows picture colours, not white or sky.
    ExpectOnScreen([&] { return Screenshot(Desktop(), window); },
                   [](const Image& image) { EXPECT_GT(ColouredInTheMiddle(image), 200); });
}
