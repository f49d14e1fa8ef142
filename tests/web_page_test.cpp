// The built web page (build-web/) as a link to it previews: the tags a
// messenger or forum reads, and the still they show, recorded with the
// page's own pictures; made again by greeting-pictures with new ones.
#include "greeting_run.h"
#include "process.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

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

// The first frame: face 4 head-on over the middle third of the client
// area, showing its picture (here: mostly `faceColour`), sky around it.
void ExpectFaceFourOfTheFirstFrame(const QImage& still, QRgb faceColour)
{
    ASSERT_FALSE(still.isNull());
    const int left = still.width() / 3, top = still.height() / 3, width = still.width() / 3, height = still.height() / 3;
    int ofFace = 0, all = 0;
    std::map<QRgb, int> colours;
    for (int y = top + height / 10; y < top + height * 9 / 10; ++y)
        for (int x = left + width / 10; x < left + width * 9 / 10; ++x, ++all) {
            ofFace += Near(still.pixel(x, y), faceColour);
            ++colours[still.pixel(x, y)];
        }
    EXPECT_GT(ofFace, all * 4 / 10) << "face 4's picture over the middle third";
    const QRgb sky = still.pixel(2, 2);
    EXPECT_FALSE(Near(sky, faceColour)) << "the sky around the cube";
    EXPECT_TRUE(Near(still.pixel(still.width() - 3, still.height() - 3), sky));
    EXPECT_TRUE(Near(still.pixel(left + width / 2, top - height / 10), sky)) << "nothing above the face";
    EXPECT_TRUE(Near(still.pixel(left + width / 2, top + height * 11 / 10), sky)) << "nothing below the face";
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
    ASSERT_EQ(tags.at("og:image"), "greeting-preview.png") << "relative, beside the page";

    const QImage still(QString::fromStdString(WebBuild() + "/" + tags.at("og:image")));
    ASSERT_FALSE(still.isNull());
    EXPECT_EQ(std::to_string(still.width()), tags.at("og:image:width"));
    EXPECT_EQ(std::to_string(still.height()), tags.at("og:image:height"));
    const QImage faceFour(QString::fromStdString(WebBuild() + "/images/4.bmp"));
    ExpectFaceFourOfTheFirstFrame(still, CommonColour(faceFour));
}

// Told the page's address, the build gives the image's address in full,
// as previews want, and the page's own.
TEST(WebPage, APageAddressMakesThePreviewImageAddressAbsolute)
{
    const std::string folder = TemporaryFolder();
    const std::pair<std::string, std::string> cases[] = {
        {"https://example.org/new-year/greeting.html", "https://example.org/new-year/greeting-preview.png"},
        {"https://example.org/new-year/", "https://example.org/new-year/greeting-preview.png"},
        {"https://example.org", "https://example.org/greeting-preview.png"},
    };
    for (const auto& [page, image] : cases) {
        SCOPED_TRACE(page);
        const CommandResult result =
            desktop::Run({"cmake", "-DTEMPLATE=" GREETING_SOURCE_DIR "/src/platform/web/shell.html",
                 "-DFORM=" GREETING_SOURCE_DIR "/res/Unit1.form", "-DOUT=" + folder + "/shell.html",
                 "-DPROGRAM=greeting", "-DPREVIEW=greeting-preview.png", "-DPREVIEW_WIDTH=1200", "-DPREVIEW_HEIGHT=630", "-DWEB_URL=" + page,
                 "-P", GREETING_SOURCE_DIR "/src/platform/web/PageShell.cmake"});
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const auto tags = MetaTags(ReadFileText(folder + "/shell.html"));
        EXPECT_EQ(tags.at("og:image"), image);
        EXPECT_EQ(tags.at("og:url"), page);
        EXPECT_EQ(tags.at("og:title"), Caption);
    }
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
    ExpectFaceFourOfTheFirstFrame(still, qRgb(220, 30, 40));
}

} // namespace
