// Photos put on the cube by greeting-pictures, looked at in the greeting's
// own frames (the layer with no screen) as a person would: each face, at the
// moment it is first seen best, shows its photo upright and not mirrored.
// Nothing here knows how the pictures are turned; only where the photo's
// corners come out on the screen.
#include "record/Recording.h"
#include "test_support.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};

// Each face's photo: its top-left, top-right and bottom-left quarters in
// colours of its own (no other face's, not the sky's), the fourth grey.
const std::array<std::array<Rgb, 3>, 6> Corners = {{
    {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}},
    {{{255, 255, 0}, {0, 255, 255}, {255, 0, 255}}},
    {{{128, 0, 0}, {0, 128, 0}, {0, 0, 128}}},
    {{{255, 128, 0}, {0, 255, 128}, {128, 0, 255}}},
    {{{255, 0, 128}, {128, 255, 0}, {0, 128, 255}}},
    {{{0, 0, 0}, {128, 128, 0}, {0, 128, 128}}},
}};

QImage PhotoFor(int face)
{
    constexpr int Side = 64, Half = Side / 2;
    QImage photo(Side, Side, QImage::Format_RGB32);
    photo.fill(QColor(128, 128, 128));
    QPainter painter(&photo);
    const auto& c = Corners[face - 1];
    painter.fillRect(0, 0, Half, Half, QColor(c[0].r, c[0].g, c[0].b));
    painter.fillRect(Half, 0, Half, Half, QColor(c[1].r, c[1].g, c[1].b));
    painter.fillRect(0, Half, Half, Half, QColor(c[2].r, c[2].g, c[2].b));
    return photo;
}

// Where one colour is in a frame: how many pixels, and their centre.
struct Spot {
    long count = 0;
    double x = 0, y = 0;
};

Spot SpotOf(const headless::TFrame& frame, Rgb colour)
{
    Spot spot;
    for (int y = 0; y < frame.Height; ++y)
        for (int x = 0; x < frame.Width; ++x) {
            const std::uint8_t* p = frame.At(x, y);
            if (std::abs(p[0] - colour.r) <= 6 && std::abs(p[1] - colour.g) <= 6 && std::abs(p[2] - colour.b) <= 6) {
                ++spot.count;
                spot.x += x;
                spot.y += y;
            }
        }
    if (spot.count > 0) {
        spot.x /= spot.count;
        spot.y /= spot.count;
    }
    return spot;
}

struct Seen {
    int tick = -1;
    std::array<Spot, 3> corners; // top-left, top-right, bottom-left
    long Area() const { return corners[0].count + corners[1].count + corners[2].count; }
};

} // namespace

TEST(FaceTurns, EveryFaceShowsItsPhotoUprightAndUnmirroredWhereItIsFirstSeenBest)
{
    const fs::path folder = testsupport::TemporaryFolder();
    std::string photos;
    for (int face = 1; face <= 6; ++face) {
        const fs::path file = folder / ("face" + std::to_string(face) + ".png");
        ASSERT_TRUE(PhotoFor(face).save(QString::fromStdString(file.string())));
        photos += " '" + file.string() + "'";
    }
    const auto made = testsupport::Capture("'" GREETING_BUILD_DIR "/greeting-pictures'" + photos + " --size 64 --into '" +
                                           folder.string() + "' 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    ASSERT_EQ(chdir(folder.c_str()), 0);

    // One turn, square so that the screen's directions are the scene's.
    record::TRecording recording(std::pair{300, 300});
    ASSERT_FALSE(recording.Refusal()) << *recording.Refusal();
    std::array<Seen, 6> best;
    for (int tick = 0; tick < 120; ++tick) {
        if (tick > 0)
            recording.Tick();
        for (int face = 1; face <= 6; ++face) {
            Seen now{tick, {}};
            for (int corner = 0; corner < 3; ++corner)
                now.corners[corner] = SpotOf(recording.Frame(), Corners[face - 1][corner]);
            // The first of the ticks it shows (nearly) most of itself.
            if (now.Area() * 100 > best[face - 1].Area() * 101)
                best[face - 1] = now;
        }
    }

    for (int face = 1; face <= 6; ++face) {
        const Seen& seen = best[face - 1];
        if (face == 2) {
            // Its outside faces away from the viewer all the turn long: at
            // most a stray pixel where its edge meets a face in front.
            EXPECT_LE(seen.Area(), 10) << "face 2 was seen at tick " << seen.tick;
            continue;
        }
        ASSERT_GT(seen.Area(), 0) << "face " << face << " is never seen";
        for (const Spot& corner : seen.corners)
            ASSERT_GT(corner.count, 0) << "face " << face << " at tick " << seen.tick;
        // Frame coordinates: x to the right, y downwards.
        const auto& [topLeft, topRight, bottomLeft] = seen.corners;
        const double rightX = topRight.x - topLeft.x, rightY = topRight.y - topLeft.y;
        const double downX = bottomLeft.x - topLeft.x, downY = bottomLeft.y - topLeft.y;
        const std::string where = "face " + std::to_string(face) + " at tick " + std::to_string(seen.tick);
        EXPECT_GT(rightX, 0) << where << ": the photo's right is not to the right";
        EXPECT_LT(std::abs(rightY), rightX * 0.3) << where << ": the photo's top edge is not level";
        EXPECT_GT(downY, 0) << where << ": the photo's top is not at the top";
        EXPECT_GT(rightX * downY - rightY * downX, 0) << where << ": the photo is mirrored";
    }
    EXPECT_EQ(best[3].tick, 0) << "face 4 is seen best in the first frame";
}
