// A web page's file paths made whole (sys::PagePath): as the standard
// library's lexically_normal makes them from the page's root, without its
// code in the page.
#include "system/PagePath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

TEST(PagePath, IsThePathFromThePagesRootWithoutDotsOrDoubledSlashes)
{
    const struct {
        const char* path;
        const char* whole;
    } cases[] = {
        {"images/1.bmp", "/images/1.bmp"},  {"/images/1.bmp", "/images/1.bmp"}, {"./images//1.bmp", "/images/1.bmp"},
        {"a/b/../../images/1.bmp", "/images/1.bmp"}, {"../../images/1.bmp", "/images/1.bmp"}, // nothing above the root
        {"images/", "/images/"},            {"images/.", "/images/"},          {"images/x/..", "/images/"},
        {"", "/"},                          {".", "/"},                        {"..", "/"},
        {"images/.../1.bmp", "/images/.../1.bmp"}, {".hidden", "/.hidden"},
    };
    for (const auto& [path, whole] : cases)
        EXPECT_EQ(sys::PagePath(path), whole) << path;
}

// Paths of steps drawn at random, against the standard library's; paths
// that begin with two slashes or are only slashes it keeps as they are, a
// page's are all under its one root.
TEST(PagePath, AgreesWithTheStandardLibrarysNormalForm)
{
    std::mt19937 random(2027);
    const char* const steps[] = {"a", "bc", ".", "..", "...", ""};
    for (int round = 0; round < 20000; ++round) {
        std::string path;
        for (unsigned step = 0, count = random() % 6; step < count; ++step) {
            if (step > 0 || random() % 2)
                path += '/';
            path += steps[random() % 6];
        }
        if (random() % 3 == 0)
            path += '/';
        if (path.starts_with("//") || path.find_first_not_of('/') == std::string::npos)
            continue;
        ASSERT_EQ(sys::PagePath(path), (std::filesystem::path("/") / path).lexically_normal().string()) << path;
    }
}

} // namespace
