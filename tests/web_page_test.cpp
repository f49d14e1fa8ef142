// The built web page (build-web/) as a link to it previews: the tags a
// messenger or forum reads, and the still they show, recorded with the
// page's own pictures; made again by greeting-pictures with new ones.
#include "greeting_run.h"
#include "process.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

namespace {

namespace fs = std::filesystem;
using namespace desktop;

std::string WebBuild() { return std::getenv("GREETING_WEB_DIR") ? std::getenv("GREETING_WEB_DIR") : ""; }

// <meta property|name="KEY" content="VALUE">, by key.
std::map<std::string, std::string> MetaTags(const std::string& page)
{
    std::map<std::string, std::string> tags;
    const std::regex meta(R"re(<meta (?:property|name)="([^"]+)" content="([^"]*)">)re");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), meta); it != std::sregex_iterator(); ++it)
        tags[(*it)[1]] = (*it)[2];
    return tags;
}

bool Near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The colour most of a picture is.
QRgb CommonColour(const QImage& picture)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    return std::max_element(counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; })->first;
}

// The card: the cube, all that is not the sky's colour, in the card's
// middle, showing each of `colours` (its faces' pictures) over a good part.
void ExpectTheCubeCentredShowing(const QImage& still, const std::vector<QRgb>& colours)
{
    ASSERT_FALSE(still.isNull());
    const QRgb sky = still.pixel(0, 0);
    int left = still.width(), top = still.height(), right = -1, bottom = -1;
    std::vector<int> shown(colours.size());
    for (int y = 0; y < still.height(); ++y)
        for (int x = 0; x < still.width(); ++x) {
            const QRgb pixel = still.pixel(x, y);
            for (std::size_t i = 0; i < colours.size(); ++i)
                shown[i] += Near(pixel, colours[i]);
            if (!Near(pixel, sky, 6)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    ASSERT_GE(right, 0) << "nothing but sky";
    EXPECT_NEAR((left + right) / 2.0, still.width() / 2.0, 2) << "the cube across";
    EXPECT_NEAR((top + bottom) / 2.0, still.height() / 2.0, 2) << "the cube down";
    EXPECT_GT(bottom - top, still.height() / 2) << "the cube large on the card";
    // Undistorted: the cube's outline as wide against its height as the
    // unit cube's corners, turned 45 degrees about Z and then about Y (the
    // card's moment, three faces showing), come out seen straight on; the
    // window's 380 x 324 stretched would make it 17 % wider.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    const double c = std::sqrt(0.5);
    for (const double x : {-0.5, 0.5})
        for (const double y : {-0.5, 0.5})
            for (const double z : {0.0, 1.0}) {
                const double zx = x * c - y * c, zy = x * c + y * c; // about Z
                const double yx = zx * c + z * c;                    // then about Y
                minX = std::min(minX, yx);
                maxX = std::max(maxX, yx);
                minY = std::min(minY, zy);
                maxY = std::max(maxY, zy);
            }
    EXPECT_NEAR(double(right - left + 1) / (bottom - top + 1), (maxX - minX) / (maxY - minY), 0.02) << "the cube's shape";
    for (std::size_t i = 0; i < colours.size(); ++i)
        EXPECT_GT(shown[i], still.width() * still.height() / 40) << "colour " << i << " shows little";
}

// What a preview reads: the caption as the title, a description, a large
// image card, and an image beside the page at the size the tags give,
// showing the cube's first frame with the page's pictures.
TEST(WebPage, LinkPreviewTagsGiveTheCaptionAndAStillOfTheFirstFrame)
{
    const auto tags = MetaTags(ReadFileText(WebBuild() + "/greeting.html"));
    EXPECT_EQ(tags.count("og:url"), 0u) << "no address was given to the build";
    EXPECT_EQ(tags.at("og:title"), Caption);
    EXPECT_EQ(tags.at("og:image:alt"), Caption);
    EXPECT_EQ(tags.at("og:type"), "website");
    EXPECT_EQ(tags.at("twitter:card"), "summary_large_image");
    EXPECT_FALSE(tags.at("og:description").empty());
    EXPECT_EQ(tags.at("description"), tags.at("og:description"));
    EXPECT_NE(tags.at("og:description").find("\xD0"), std::string::npos) << "in the caption's language, Cyrillic";
    EXPECT_EQ(tags.at("og:locale"), "ru_RU");
    ASSERT_EQ(tags.at("og:image"), "greeting-preview.png") << "relative, beside the page";

    const QImage still(QString::fromStdString(WebBuild() + "/" + tags.at("og:image")));
    ASSERT_FALSE(still.isNull());
    EXPECT_EQ(std::to_string(still.width()), tags.at("og:image:width"));
    EXPECT_EQ(std::to_string(still.height()), tags.at("og:image:height"));
    // Three faces show: 3, 4 and 5, each its picture's colour over much of it.
    std::vector<QRgb> faces;
    for (const int face : {3, 4, 5})
        faces.push_back(CommonColour(QImage(QString::fromStdString(WebBuild() + "/images/" + std::to_string(face) + ".bmp"))));
    ExpectTheCubeCentredShowing(still, faces);
    EXPECT_EQ(ReadFileText(WebBuild() + "/index.html"), ReadFileText(WebBuild() + "/greeting.html")) << "a link to the folder";
}

// Told the page's address, the build gives the image's address in full,
// as previews want, and the page's own.
TEST(WebPage, APageAddressMakesThePreviewImageAddressAbsolute)
{
    const std::string folder = TemporaryFolder();
    const struct {
        std::string given, image, page;
    } cases[] = {
        {"https://example.org/new-year/greeting.html", "https://example.org/new-year/greeting-preview.png",
         "https://example.org/new-year/greeting.html"},
        {"https://example.org/new-year/", "https://example.org/new-year/greeting-preview.png", "https://example.org/new-year/"},
        {"https://example.org/new-year", "https://example.org/new-year/greeting-preview.png", "https://example.org/new-year/"},
        {"https://example.org", "https://example.org/greeting-preview.png", "https://example.org/"},
        {" https://example.org/с новым годом/greeting.html?from=chat#top",
         "https://example.org/%D1%81%20%D0%BD%D0%BE%D0%B2%D1%8B%D0%BC%20%D0%B3%D0%BE%D0%B4%D0%BE%D0%BC/greeting-preview.png",
         "https://example.org/%D1%81%20%D0%BD%D0%BE%D0%B2%D1%8B%D0%BC%20%D0%B3%D0%BE%D0%B4%D0%BE%D0%BC/greeting.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const CommandResult result =
            desktop::Run({"cmake", "-DTEMPLATE=" GREETING_SOURCE_DIR "/src/platform/web/shell.html",
                 "-DFORM=" GREETING_SOURCE_DIR "/res/Unit1.form", "-DOUT=" + folder + "/shell.html",
                 "-DPROGRAM=greeting", "-DPREVIEW=greeting-preview.png", "-DPREVIEW_WIDTH=1200", "-DPREVIEW_HEIGHT=630", "-DWEB_URL=" + c.given,
                 "-P", GREETING_SOURCE_DIR "/src/platform/web/PageShell.cmake"});
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const auto tags = MetaTags(ReadFileText(folder + "/shell.html"));
        EXPECT_EQ(tags.at("og:image"), c.image);
        EXPECT_EQ(tags.at("og:url"), c.page);
        EXPECT_EQ(tags.at("og:title"), Caption);
    }
    // Words of the builder's own for the preview.
    const CommandResult own = desktop::Run({"cmake", "-DTEMPLATE=" GREETING_SOURCE_DIR "/src/platform/web/shell.html",
                                   "-DFORM=" GREETING_SOURCE_DIR "/res/Unit1.form", "-DOUT=" + folder + "/own.html",
                                   "-DPROGRAM=greeting", "-DPREVIEW=p.png", "-DPREVIEW_WIDTH=1200", "-DPREVIEW_HEIGHT=630",
                                   "-DWEB_TITLE=Happy New Year & more", "-DWEB_DESCRIPTION=From all of us",
                                   "-P", GREETING_SOURCE_DIR "/src/platform/web/PageShell.cmake"});
    ASSERT_EQ(own.exitCode, 0) << own.errors;
    const auto ownTags = MetaTags(ReadFileText(folder + "/own.html"));
    EXPECT_EQ(ownTags.at("og:title"), "Happy New Year &amp; more");
    EXPECT_EQ(ownTags.at("og:description"), "From all of us");

    const CommandResult refused = desktop::Run({"cmake", "-DTEMPLATE=x", "-DFORM=" GREETING_SOURCE_DIR "/res/Unit1.form",
                                       "-DOUT=" + folder + "/bad.html", "-DPROGRAM=greeting", "-DPREVIEW=p.png", "-DPREVIEW_WIDTH=1",
                                       "-DPREVIEW_HEIGHT=1", "-DWEB_URL=example.org",
                                       "-P", GREETING_SOURCE_DIR "/src/platform/web/PageShell.cmake"});
    EXPECT_NE(refused.exitCode, 0) << "an address that is not http(s)";
    EXPECT_FALSE(fs::exists(folder + "/bad.html"));
}

// New pictures put into a built page's folder get the still recorded
// again, at its size, with them.
TEST(WebPage, GreetingPicturesIntoThePagesFolderRecordsItsStillAgain)
{
    const std::string page = TemporaryFolder();
    fs::copy(WebBuild() + "/images", page + "/images");
    fs::copy_file(WebBuild() + "/greeting-preview.png", page + "/greeting-preview.png");
    const std::string photo = TemporaryFolder() + "/red.png";
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(QColor(220, 30, 40));
    ASSERT_TRUE(red.save(QString::fromStdString(photo)));

    const CommandResult result = desktop::Run({BuildDir() + "/greeting-pictures", "--into", page, "--size", "32", photo});
    ASSERT_EQ(result.exitCode, 0) << result.output << result.errors;
    EXPECT_NE(result.output.find("greeting-preview.png: 1200 x 630"), std::string::npos) << result.output;
    const QImage still(QString::fromStdString(page + "/greeting-preview.png"));
    EXPECT_EQ(still.size(), QSize(1200, 630));
    ExpectTheCubeCentredShowing(still, {qRgb(220, 30, 40)});

    // A still that cannot be made again is said, with exit code 1: a stale
    // preview is not passed over in silence.
    testsupport::WriteFile(page + "/greeting-preview.png", std::string("not a picture"));
    const CommandResult stale = desktop::Run({BuildDir() + "/greeting-pictures", "--into", page, "--size", "32", photo});
    EXPECT_EQ(stale.exitCode, 1) << stale.output << stale.errors;
    EXPECT_NE(stale.output.find("greeting-preview.png: the link preview is not recorded again"), std::string::npos) << stale.output;
}

} // namespace
