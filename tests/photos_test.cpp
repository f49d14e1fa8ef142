// greeting-pictures, run on photos made here the way a phone or an editor
// makes them.
#include "face_picture.h"
#include "test_support.h"
#include "uTexture.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

const QColor Red(255, 0, 0), Green(0, 160, 0), Blue(0, 0, 255), Yellow(255, 220, 0), Black(0, 0, 0);

// The colours of the four quarters as the viewer sees them. The same values paint a photo and
// state what its face must show.
struct Corners {
    QColor topLeft, topRight, bottomLeft, bottomRight;
};

// A picture whose centred square is split into four coloured quarters, with
// black bands outside the square that the cut must drop.
QImage Quarters(int width, int height, const Corners& c, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(Black);
    // For 64 x 128 the side is 64 and the square starts at (0, 32); for 192 x 64 it starts at (64,
    // 0). Each quarter is 32 pixels wide in both.
    const int side = std::min(width, height), x = (width - side) / 2, y = (height - side) / 2, half = side / 2;
    QPainter painter(&image);
    // Source mode replaces pixels together with their alpha. The default mode would blend a
    // transparent quarter onto the black fill, and the picture would hold no transparency.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(x, y, half, half, c.topLeft);
    painter.fillRect(x + half, y, half, half, c.topRight);
    painter.fillRect(x, y + half, half, half, c.bottomLeft);
    painter.fillRect(x + half, y + half, half, half, c.bottomRight);
    return image;
}

// A JPEG as a camera writes it: the pixels as the sensor saw them, and an
// EXIF orientation saying how to turn them for showing (6: turn 90 degrees
// clockwise).
std::string JpegWithOrientation(const QImage& upright)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The opposite of the turn that the orientation asks for: an upright 64 x 128 is stored as 128
    // x 64, and only a reader that obeys the tag shows it upright again.
    upright.transformed(QTransform().rotate(-90)).save(&buffer, "JPEG", 100);
    // The 34 bytes count the length field itself but not the marker: 2 + 6 for "Exif" + 8 for the
    // TIFF header + 2 for the entry count + 12 for the entry + 4 for the next IFD. The literal has
    // to stay split after \x22, because the E of "Exif" would otherwise be read as another hex
    // digit.
    const char exif[] = "\xFF\xE1\x00\x22"                  // APP1, 34 bytes
                        "Exif\0\0"                          //
                        "MM\x00\x2A\x00\x00\x00\x08"        // big-endian TIFF, first IFD at 8
                        "\x00\x01"                          // one entry:
                        "\x01\x12\x00\x03\x00\x00\x00\x01"  //   Orientation, SHORT, 1 value
                        "\x00\x06\x00\x00"                  //   6
                        "\x00\x00\x00\x00";                 // no next IFD
    // Offset 2 is just behind the start-of-image marker. The length is passed because the block
    // contains zero bytes, less one for the literal's own terminator.
    jpeg.insert(2, exif, sizeof exif - 1);
    return jpeg.toStdString();
}

// Qt picks the format from the file's suffix. A failed ASSERT leaves only this helper, not the
// test that called it.
void Save(const QImage& image, const fs::path& file)
{
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), nullptr, 100)) << file;
}

// A file that cannot be opened reads as an empty string, so comparing it with expected contents
// fails instead of throwing.
std::string Slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs in `folder`, so photos can be named without a path and the messages repeat them that way.
// The fixed locale keeps the system's error texts in English, and stderr is merged into the
// output. The arguments reach the shell unquoted and split at spaces.
testsupport::CommandResult Pictures(const fs::path& folder, const std::string& arguments)
{
    return testsupport::Capture("cd '" + folder.string() + "' && LC_ALL=C.UTF-8 '" GREETING_BUILD_DIR "/greeting-pictures' " +
                                arguments + " 2>&1");
}

// Reads three bytes a pixel, red first, without a bounds check: the caller makes sure of the
// texture's size beforehand.
void ExpectColour(const TGLTexture& texture, int x, int y, const QColor& expected, int tolerance, const std::string& where)
{
    const std::uint8_t* p = &texture.Data[(static_cast<size_t>(y) * texture.Width + x) * 3];
    EXPECT_NEAR(p[0], expected.red(), tolerance) << where;
    EXPECT_NEAR(p[1], expected.green(), tolerance) << where;
    EXPECT_NEAR(p[2], expected.blue(), tolerance) << where;
}

} // namespace

TEST(GreetingPictures, CutsTurnsAndWritesEachPhotoForTheFaces)
{
    const fs::path folder = testsupport::TemporaryFolder();
    const Corners upright{Red, Green, Blue, Yellow};
    // A tall photo taken on its side, a wide PNG with transparent and
    // half-transparent quarters, and a tall PNG.
    testsupport::WriteFile(folder / "camera.jpg", JpegWithOrientation(Quarters(64, 128, upright)));
    // Over white, red with alpha 128 becomes 255, 127, 127, since 255 * 127 / 255 = 127 of the
    // white remains; the fully transparent quarter becomes plain white. These are the colours
    // expected of wide.png below.
    Save(Quarters(192, 64, {QColor(0, 0, 0, 0), QColor(255, 0, 0, 128), Blue, Green}, QImage::Format_ARGB32), folder / "wide.png");
    Save(Quarters(40, 120, {Yellow, Blue, Green, Red}), folder / "tall.png");

    const auto result = Pictures(folder, "camera.jpg wide.png tall.png --size 16 --into out");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string names[] = {"camera.jpg", "wide.png", "tall.png"};
    std::string expected;
    // Three photos go round the six faces in order: face 5 gets index 4 % 3 = 1, wide.png.
    for (int face = 1; face <= 6; ++face)
        expected += names[(face - 1) % 3] + " → out/images/" + std::to_string(face) + ".bmp, 16 x 16\n";
    EXPECT_EQ(result.output, expected); // and no progress line: no terminal

    // Corners 2 pixels in from each edge, as the photo shows them once the
    // face's turn is undone (the turn itself is proven on the cube's own
    // frames: face_turns_test).
    const std::map<std::string, std::pair<Corners, int>> seen = {
        {"camera.jpg", {upright, 40}}, // JPEG keeps colours only roughly
        {"wide.png", {{QColor(255, 255, 255), QColor(255, 127, 127), Blue, Green}, 3}},
        {"tall.png", {{Yellow, Blue, Green, Red}, 3}},
    };
    for (int face = 1; face <= 6; ++face) {
        const std::string name = names[(face - 1) % 3];
        TGLTexture texture;
        ASSERT_NO_THROW(LoadBitmapTexture((folder / "out/images" / (std::to_string(face) + ".bmp")).string(), texture));
        // Both sizes are asserted, not just expected, because the span and the pixel reads below
        // rely on 16 x 16.
        ASSERT_EQ(texture.Width, 16);
        ASSERT_EQ(texture.Height, 16);
        facepicture::TurnForFace(std::span(texture.Data.data(), texture.Data.size()), 16, face);
        const auto& [corners, tolerance] = seen.at(name);
        // 13 is 15 - 2, the mirror of 2. The quarters meet at 8, so the samples stay clear of the
        // edges where scaling and JPEG mix colours.
        ExpectColour(texture, 2, 2, corners.topLeft, tolerance, name + " top left");
        ExpectColour(texture, 13, 2, corners.topRight, tolerance, name + " top right");
        ExpectColour(texture, 2, 13, corners.bottomLeft, tolerance, name + " bottom left");
        ExpectColour(texture, 13, 13, corners.bottomRight, tolerance, name + " bottom right");
    }

    const auto check = testsupport::Capture("cd '" + (folder / "out").string() + "' && '" GREETING_BUILD_DIR "/greeting-check'");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // That is 822 bytes. A BMP row is padded to a multiple of four bytes, and 48 already is one.
    EXPECT_EQ(fs::file_size(folder / "out/images/1.bmp"), 14 + 40 + 16 * 16 * 3u); // 24 bits, rows of 48 bytes
}

// Each refusal must end with exit code 1, name its reason, and leave the six old files and their
// folder as they were. Several cases put a good photo first, which shows that nothing is written
// before a later one fails.
TEST(GreetingPictures, RefusesBadInputAndLeavesTheOldPicturesAlone)
{
    const fs::path folder = testsupport::TemporaryFolder();
    Save(Quarters(32, 32, {Red, Green, Blue, Yellow}), folder / "good.png");
    // A JPEG cut in the middle of its pixel data: the JPEG reader makes up
    // the rest, warns, and returns a picture.
    QImage detail(128, 128, QImage::Format_RGB32);
    // Busy pixels compress badly, so nearly all of whole.jpg is pixel data and half its length
    // falls well behind the headers.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            detail.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 2 % 256));
    Save(detail, folder / "whole.jpg");
    const std::string jpeg = Slurp(folder / "whole.jpg");
    testsupport::WriteFile(folder / "cut.jpg", std::string_view(jpeg).substr(0, jpeg.size() / 2));
    testsupport::WriteFile(folder / "notes.jpg", "not a photo\n");
    // A JPEG whose frame header announces 65000 x 65000 pixels.
    std::string huge = Slurp(folder / "whole.jpg");
    // Walks from segment to segment, `at` being the 0xFF of a marker; 2 skips the start-of-image
    // marker. The bound keeps the bytes up to at + 8, the last ones replaced, inside the file.
    for (std::size_t at = 2; at + 9 < huge.size();) {
        const auto marker = static_cast<unsigned char>(huge[at + 1]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // Marker, length and one byte of sample precision take 5 bytes; height and width
            // follow, two bytes each, high byte first. 0xFDE8 is 65000.
            huge.replace(at + 5, 4, std::string("\xFD\xE8\xFD\xE8", 4));
            break;
        }
        // The length counts its own two bytes but not the marker's two: a segment of length 16 at
        // offset 2 puts the next one at 20.
        at += 2 + (static_cast<unsigned char>(huge[at + 2]) << 8 | static_cast<unsigned char>(huge[at + 3]));
    }
    testsupport::WriteFile(folder / "huge.jpg", huge);
    // An ordinary file where the --into case needs a folder, so that making "greeting" beneath it
    // fails.
    testsupport::WriteFile(folder / "plain-file", "");
    testsupport::WriteFile(folder / "locked.png", Slurp(folder / "good.png"));
    fs::permissions(folder / "locked.png", fs::perms::none);
    fs::create_directory(folder / "album");
    fs::create_directories(folder / "mine/images");
    for (int face = 1; face <= 6; ++face)
        testsupport::WriteFile(folder / "mine/images" / (std::to_string(face) + ".bmp"), "old picture " + std::to_string(face));

    // `line` is looked for anywhere in the output. Some entries stop early, before wording that is
    // not checked here.
    const struct {
        std::string arguments, line;
    } cases[] = {
        {"good.png missing.jpg", "missing.jpg: cannot read it: No such file or directory\n"},
        {"notes.jpg good.png", "notes.jpg: not a picture of a kind Qt's image plugins read here ("},
        {"good.png cut.jpg", "cut.jpg: broken picture: "},
        {"huge.jpg", "huge.jpg: 65000 x 65000: too large (at most 536 megapixels)\n"},
        {"album", "album: not a file\n"},
        {"locked.png", "locked.png: cannot read it: Permission denied\n"},
        {"good.png --into plain-file/greeting", "plain-file/greeting: cannot write the pictures there: Not a directory\n"},
        {"good.png good.png good.png good.png good.png good.png good.png", "7 photos given, but the cube has six faces"},
    };
    for (const auto& c : cases) {
        if (c.arguments == "locked.png" && geteuid() == 0)
            continue; // root reads it anyway
        // Cases without a target of their own are pointed at "mine", where the old pictures lie,
        // so that a write made too early would show.
        const std::string arguments = c.arguments.find("--into") == std::string::npos ? c.arguments + " --into mine" : c.arguments;
        const auto result = Pictures(folder, arguments);
        EXPECT_EQ(result.exitCode, 1) << c.arguments << "\n" << result.output;
        EXPECT_NE(result.output.find(c.line), std::string::npos) << c.arguments << "\n" << result.output;
        if (c.arguments == "huge.jpg") {
            EXPECT_EQ(result.output, c.line) << "no library's own warning beside it";
        }
        for (int face = 1; face <= 6; ++face)
            EXPECT_EQ(Slurp(folder / "mine/images" / (std::to_string(face) + ".bmp")), "old picture " + std::to_string(face));
        // Beside "images" nothing may remain, such as a half-written folder under another name.
        for (const auto& entry : fs::directory_iterator(folder / "mine"))
            EXPECT_EQ(entry.path().filename(), "images") << "left behind by: " << c.arguments;
    }
    fs::permissions(folder / "locked.png", fs::perms::owner_all);

    // Six photos are one a face.
    const auto six = Pictures(folder, "good.png good.png good.png good.png good.png good.png --size 8 --into six");
    EXPECT_EQ(six.exitCode, 0) << six.output;
    for (int face = 1; face <= 6; ++face)
        EXPECT_TRUE(fs::exists(folder / "six/images" / (std::to_string(face) + ".bmp"))) << face;
}

TEST(GreetingPictures, WritesIntoTheUserGreetingFolderAndShowsProgressOnATerminal)
{
    const fs::path folder = testsupport::TemporaryFolder();
    Save(Quarters(32, 32, {Red, Green, Blue, Yellow}), folder / "a.png");
    Save(Quarters(32, 32, {Yellow, Blue, Green, Red}), folder / "b.png");
    // An absolute XDG_DATA_HOME wins over HOME; a relative or an empty one is ignored in favour of
    // .local/share under HOME.
    const struct {
        std::string environment;
        fs::path written;
    } cases[] = {
        {"HOME=" + (folder / "home").string() + " XDG_DATA_HOME=" + (folder / "data").string(), folder / "data/greeting/images"},
        {"HOME=" + (folder / "home").string() + " XDG_DATA_HOME=relative/data", folder / "home/.local/share/greeting/images"},
        {"HOME=" + (folder / "home").string() + " XDG_DATA_HOME=", folder / "home/.local/share/greeting/images"},
    };
    for (const auto& c : cases) {
        // The second and third cases expect the same folder, so files from the second would let
        // the third pass without writing anything.
        fs::remove_all(folder / "home");
        fs::remove_all(folder / "data");
        // script(1) gives the tool a terminal.
        const auto result = testsupport::Capture("cd '" + folder.string() + "' && " + c.environment +
                                                 " script -qec \"'" GREETING_BUILD_DIR "/greeting-pictures' a.png b.png --size 8\" /dev/null");
        // The -e in script's options makes it return the tool's exit code; without it this check
        // would say nothing about the tool.
        EXPECT_EQ(result.exitCode, 0) << c.environment << "\n" << result.output;
        // The progress counts photos, not faces: two were given, though six pictures are written.
        EXPECT_NE(result.output.find("[2/2] b.png"), std::string::npos) << result.output;
        for (int face = 1; face <= 6; ++face)
            EXPECT_TRUE(fs::exists(c.written / (std::to_string(face) + ".bmp"))) << c.environment << " face " << face;
    }
}
