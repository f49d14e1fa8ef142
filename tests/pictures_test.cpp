// The face pictures on the screen: which picture shows on which face, the
// right way round, and what a missing or empty picture does.
#include "greeting_run.h"
#include "locales.h"
#include "screen_checks.h"

#include "bmp_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace desktop;

namespace {

struct Colour {
    int r, g, b;
};
constexpr Colour Black{0, 0, 0}, White{255, 255, 255};
// Face k's picture: this colour, with its top-left quarter black.
constexpr std::array<Colour, 6> FaceColours = {{
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}}};

// 10 x 10: rows of 30 bytes, not a multiple of 4, so that an upload with
// GL's default row alignment would show skewed pictures.
void WritePicture(const std::string& path, Colour colour)
{
    constexpr int Size = 10;
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const Colour c = x < Size / 2 && y < Size / 2 ? Black : colour;
            rgb.insert(rgb.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)});
        }
    const auto file = bmpwriter::Encode(Size, Size, rgb, bmpwriter::Variant::Rgb24);
    WriteFile(path, file);
}

// A folder with the six coloured pictures; `missing` is left out and
// `empty` is an empty file (0 for none).
std::string PictureFolder(int missing = 0, int empty = 0)
{
    const std::string folder = TemporaryFolder();
    Run("mkdir -p " + folder + "/images");
    for (int face = 1; face <= 6; ++face) {
        const std::string path = folder + "/images/" + std::to_string(face) + ".bmp";
        if (face == empty)
            std::ofstream{path};
        else if (face != missing)
            WritePicture(path, FaceColours[face - 1]);
    }
    return folder;
}

// Where the cube's faces are: texture corner (s, t) of each face in model
// space, as the faces are laid out on the cube.
struct Vec {
    double x, y, z;
};
constexpr std::array<std::array<Vec, 4>, 6> FaceCorners = {{
    // vertices with (s, t) = (1,0), (1,1), (0,1), (0,0)
    {{{-0.5, -0.5, 0}, {-0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, -0.5, 0}}},
    {{{-0.5, -0.5, 0}, {-0.5, -0.5, 1}, {0.5, -0.5, 1}, {0.5, -0.5, 0}}},
    {{{-0.5, -0.5, 1}, {-0.5, 0.5, 1}, {-0.5, 0.5, 0}, {-0.5, -0.5, 0}}},
    {{{-0.5, -0.5, 1}, {-0.5, 0.5, 1}, {0.5, 0.5, 1}, {0.5, -0.5, 1}}},
    {{{-0.5, 0.5, 1}, {0.5, 0.5, 1}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}}},
    {{{0.5, 0.5, 1}, {0.5, -0.5, 1}, {0.5, -0.5, 0}, {0.5, 0.5, 0}}},
}};
constexpr std::array<Vec, 6> OutwardNormals = {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}};

// Turned about Z by `degrees`, then about Y by the same.
Vec Turn(Vec v, double degrees)
{
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const Vec z{v.x * c - v.y * s, v.x * s + v.y * c, v.z};
    return {z.x * c + z.z * s, z.y, -z.x * s + z.z * c};
}

// The point of face k's picture at texture coordinate (s, t).
Vec PointOnFace(int face, double s, double t)
{
    const auto& v = FaceCorners[face - 1];
    // Bilinear over the corners (s,t) = (1,0) v0, (1,1) v1, (0,1) v2, (0,0) v3.
    const auto mix = [&](double Vec::*axis) {
        return s * (1 - t) * (v[0].*axis) + s * t * (v[1].*axis) + (1 - s) * t * (v[2].*axis) +
               (1 - s) * (1 - t) * (v[3].*axis);
    };
    return {mix(&Vec::x), mix(&Vec::y), mix(&Vec::z)};
}

const std::uint8_t* PixelAt(const Image& image, Vec onScreen)
{
    const int x = static_cast<int>((onScreen.x / 1.5 + 1) / 2 * image.width);
    const int y = static_cast<int>((1 - onScreen.y / 1.5) / 2 * image.height);
    return image.At(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
}

// Runs the greeting until `ticks` ticks have turned the cube by 3 degrees
// each, then checks every face turned towards the viewer: its picture's
// top-left quarter is black and the rest shows `expected(face)`.
template <class Expected>
void ExpectFacesAfterTicks(const std::string& folder, int ticks, Expected expected, int mustSee)
{
    Greeting greeting(Desktop(), {.stopTicks = ticks, .folder = folder});
    const std::string window = WaitForWindow(Desktop(), CaptionPattern);
    ASSERT_FALSE(window.empty()) << greeting.Proc().Stderr();
    ASSERT_TRUE(Eventually([&] { return greeting.Count("OnTimer end") == size_t(ticks); }));
    ASSERT_TRUE(Eventually([&] { return greeting.Trace().back().rfind("OnPaint end", 0) == 0; }));
    const Image image = SteadyScreenshot(Desktop(), window);
    const double degrees = 3.0 * ticks;

    int seen = 0;
    for (int face = 1; face <= 6; ++face) {
        if (Turn(OutwardNormals[face - 1], degrees).z < 0.35)
            continue; // turned away, or too much edge-on to sample
        ++seen;
        const Colour want = expected(face);
        const Colour marker = want.r == White.r && want.g == White.g && want.b == White.b ? White : Black;
        const std::uint8_t* quarter = PixelAt(image, Turn(PointOnFace(face, 0.25, 0.25), degrees));
        const std::uint8_t* rest = PixelAt(image, Turn(PointOnFace(face, 0.75, 0.75), degrees));
        EXPECT_TRUE(Near(quarter, marker.r, marker.g, marker.b, 8))
            << "face " << face << " at " << degrees << " degrees, top-left quarter: " << int(quarter[0]) << ","
            << int(quarter[1]) << "," << int(quarter[2]);
        EXPECT_TRUE(Near(rest, want.r, want.g, want.b, 8))
            << "face " << face << " at " << degrees << " degrees: " << int(rest[0]) << "," << int(rest[1]) << ","
            << int(rest[2]);
    }
    EXPECT_EQ(seen, mustSee);
}

Colour Coloured(int face) { return FaceColours[face - 1]; }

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

TEST(Pictures, AnEmptyPictureLeavesOnlyItsFaceWhite)
{
    ExpectFacesAfterTicks(PictureFolder(0, 5), 15, [](int face) { return face == 5 ? White : Coloured(face); }, 3);
}

// Mesa's largest texture side is 16384: a picture one pixel wider cannot be
// uploaded, and its face must not show the picture drawn before it.
TEST(Pictures, APictureLargerThanTheGLTakesLeavesOnlyItsFaceWhite)
{
    const std::string folder = PictureFolder();
    const std::vector<std::uint8_t> yellow(std::size_t{16385} * 4 * 3, 0xFF);
    const auto file = bmpwriter::Encode(16385, 4, yellow, bmpwriter::Variant::Rgb24);
    WriteFile(folder + "/images/4.bmp", file);
    ExpectFacesAfterTicks(folder, 0, [](int face) { return face == 4 ? White : Coloured(face); }, 1);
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
    Desktop().Run("xdotool windowactivate --sync " + box + " key Return");

    const std::string window = WaitForWindow(Desktop(), CaptionPattern);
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

TEST(Pictures, WithoutAnImagesFolderTheBoxNamesTheFirstPictureAndAWhiteCubeTurns)
{
    const std::string folder = TemporaryFolder();
    Greeting greeting(Desktop(), {.folder = folder});
    const std::string box = WaitForWindow(Desktop(), "^greeting-probe$");
    ASSERT_FALSE(box.empty());
    const std::string copied = CopyFromBox(Desktop(), box);
    EXPECT_EQ(copied, "Cannot open file \"" + folder + "/images/1.bmp\". No such file or directory.");
    Desktop().Run("xdotool windowactivate --sync " + box + " key Return");
    const std::string window = WaitForWindow(Desktop(), CaptionPattern);
    ASSERT_FALSE(window.empty());
    const size_t paints = greeting.Count("OnPaint end");
    EXPECT_TRUE(Eventually([&] { return greeting.Count("OnPaint end") > paints + 5; })) << "the cube turns";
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
        Desktop().Run("xdotool windowactivate --sync " + box + " key Return");
        EXPECT_TRUE(Eventually([&] { return greeting.Count("OnPaint end") > 0; })) << locale;
        std::filesystem::remove_all(folder);
    }
    std::filesystem::remove_all(locales);
}

TEST(Pictures, TheDefaultPicturesGreetOutOfTheBox)
{
    Greeting greeting(Desktop(), {.probe = false, .folder = BuildDir() + "/greeting-folder"});
    const std::string window = WaitForWindow(Desktop(), CaptionPattern);
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(WindowExists(Desktop(), "^greeting$")) << "an error box";
    // The middle of the cube shows picture colours, not white or sky.
    EXPECT_GT(ColouredInTheMiddle(Screenshot(Desktop(), window)), 200);
}
