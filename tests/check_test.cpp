// greeting-check, run as a user would run it on a folder of pictures.
#include "bmp_writer.h"
#include "locales.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// `limit`: a shell command run first, e.g. "ulimit -v 65536".
testsupport::CommandResult Check(const fs::path& folder, const std::string& arguments, const std::string& limit = "true")
{
    // The `&&` chain stops at the first step that fails, and `limit` runs in the same shell, so a
    // `ulimit` or an exported variable reaches the program. `2>&1` binds to the last command: when
    // `arguments` holds a pipe, it applies to `iconv`, and only the program's standard output goes
    // through the pipe. The folder is put between single quotes, so its path must not contain one.
    return testsupport::Capture("cd '" + folder.string() + "' && " + limit + " && '" GREETING_BUILD_DIR "/greeting-check' " +
                                arguments + " 2>&1");
}

void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) { testsupport::WriteFile(path, bytes); }

} // namespace

TEST(GreetingCheck, ReportsEachPictureAsTheGreetingWouldLoadIt)
{
    const fs::path folder = testsupport::TemporaryFolder();
    fs::create_directory(folder / "images");
    const std::vector<std::uint8_t> redBlue = {0xFF, 0, 0, 0, 0, 0xFF};
    for (int face = 1; face <= 6; ++face)
        if (face != 3)
            Write(folder / "images" / (std::to_string(face) + ".bmp"), bmpwriter::Encode(2, 1, redBlue, bmpwriter::Variant::Pal8));
    Write(folder / "images" / "5.bmp", {});
    Write(folder / "bad.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 12, 0, 0, 0});
    Write(folder / "short.bmp", {'B', 'M'});
    Write(folder / "-", bmpwriter::Encode(2, 1, redBlue, bmpwriter::Variant::Pal8)); // a file, not an option

    const std::string missing = "images/3.bmp: Cannot open file \"" + folder.string() + "/images/3.bmp\". No such file or directory.\n";
    const struct {
        std::string arguments;
        int exitCode;
        std::string output;
    } cases[] = {
        {"", 1,
         "images/1.bmp: 2 x 1\nimages/2.bmp: 2 x 1\n" + missing + "images/4.bmp: 2 x 1\nimages/5.bmp: 0 x 0\nimages/6.bmp: 2 x 1\n"},
        {"images/1.bmp images/5.bmp", 0, "images/1.bmp: 2 x 1\nimages/5.bmp: 0 x 0\n"},
        {"bad.bmp short.bmp", 1, "bad.bmp: Bitmap image is not valid.\nshort.bmp: Stream read error.\n"},
        {"--verbose bad.bmp short.bmp images/1.bmp", 1,
         "bad.bmp: Bitmap image is not valid. (it ends inside the bitmap header)\n"
         "short.bmp: Stream read error. (it ends inside the file header)\nimages/1.bmp: 2 x 1\n"},
        {"--ppm out.ppm images/1.bmp", 0, "images/1.bmp: 2 x 1\n"},
        {"-", 0, "-: 2 x 1\n"},
        {"-- --verbose", 1, "--verbose: Cannot open file \"" + folder.string() + "/--verbose\". No such file or directory.\n"},
        {"--ppm", 2, ""},
        {"--ppm out.ppm images/1.bmp images/2.bmp", 2, ""},
        {"--frobnicate", 2, ""},
    };
    for (const auto& c : cases) {
        const auto result = Check(folder, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
        if (c.exitCode != 2)
            EXPECT_EQ(result.output, c.output) << c.arguments;
        else
            EXPECT_NE(result.output.find("usage:"), std::string::npos) << c.arguments;
    }

    std::ifstream ppm(folder / "out.ppm", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(ppm)), {});
    EXPECT_EQ(written, std::string("P6\n2 1\n255\n\xFF\0\0\0\0\xFF", 17));

    // A picture that cannot be written is a failure, and says why.
    const auto unwritten = Check(folder, "--ppm no-such-folder/out.ppm images/1.bmp");
    EXPECT_EQ(unwritten.exitCode, 1) << unwritten.output;
    EXPECT_NE(unwritten.output.find("cannot write no-such-folder/out.ppm: No such file or directory"), std::string::npos)
        << unwritten.output;
}

// --ppm over what is there: a larger file is replaced whole, not kept past
// the new end; a FIFO or a device is refused before anything is written;
// on a full disk the old file stays as it was, and nothing beside it.
TEST(GreetingCheck, APpmReplacesAFileWholeOrNotAtAll)
{
    const fs::path folder = testsupport::TemporaryFolder();
    const std::vector<std::uint8_t> redBlue = {0xFF, 0, 0, 0, 0, 0xFF};
    Write(folder / "small.bmp", bmpwriter::Encode(2, 1, redBlue, bmpwriter::Variant::Rgb24));
    Write(folder / "out.ppm", std::vector<std::uint8_t>(1000, 'x'));
    EXPECT_EQ(Check(folder, "--ppm out.ppm small.bmp").exitCode, 0);
    EXPECT_EQ(fs::file_size(folder / "out.ppm"), 17u) << "the old file's tail kept";

    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    const auto fifo = Check(folder, "--ppm fifo small.bmp", "timeout 10 true");
    EXPECT_EQ(fifo.exitCode, 1) << fifo.output;
    EXPECT_NE(fifo.output.find("fifo: not a file"), std::string::npos) << fifo.output;
    EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
    const auto device = Check(folder, "--ppm /dev/null small.bmp");
    EXPECT_EQ(device.exitCode, 1) << device.output;

    // A disk of 64 KiB, filled but for a few bytes, where this machine lets
    // the test mount one (root, as CI runs).
    const fs::path disk = folder / "disk";
    fs::create_directory(disk);
    if (geteuid() != 0 || std::system(("mount -t tmpfs -o size=64k tmpfs '" + disk.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no small disk of the test's own can be mounted here";
    Write(disk / "out.ppm", std::vector<std::uint8_t>(1000, 'o'));
    const std::vector<std::uint8_t> large(100 * 100 * 3, 0x55);
    Write(folder / "large.bmp", bmpwriter::Encode(100, 100, large, bmpwriter::Variant::Rgb24));
    Write(disk / "filler", std::vector<std::uint8_t>(60 * 1024, 'f'));
    const auto full = Check(folder, "--ppm disk/out.ppm large.bmp");
    const std::vector<std::string> left = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(disk))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }();
    const auto kept = fs::file_size(disk / "out.ppm");
    std::system(("umount '" + disk.string() + "'").c_str());
    EXPECT_EQ(full.exitCode, 1) << full.output;
    EXPECT_NE(full.output.find("cannot write disk/out.ppm: No space left on device"), std::string::npos) << full.output;
    EXPECT_EQ(kept, 1000u) << "the old file as it was";
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "out.ppm"}));
}

TEST(GreetingCheck, TheDefaultPicturesAllLoad)
{
    const auto result = Check(GREETING_BUILD_DIR "/greeting-folder", "");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    for (int face = 1; face <= 6; ++face)
        EXPECT_NE(result.output.find("images/" + std::to_string(face) + ".bmp: 256 x 256\n"), std::string::npos);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
// Stands in a branch of its own because a compiler without `__has_feature` could not parse the
// call, even behind a `defined` test on the same line.
constexpr bool UnderAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool UnderAddressSanitizer = false;
#endif

TEST(GreetingCheck, WithLittleMemoryAPictureIsReadOnlyAsFarAsItGoes)
{
    if (UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves; the plain build runs this";
    const fs::path folder = testsupport::TemporaryFolder();
    // 16 x 16 run-length pictures followed by 3 GB of nothing (a sparse
    // file): one ends with the end-of-picture code, one only fills its rows.
    const std::vector<std::uint8_t> grey(16 * 16 * 3, 0x80);
    std::vector<std::uint8_t> ended = bmpwriter::Encode(16, 16, grey, bmpwriter::Variant::Rle8);
    std::vector<std::uint8_t> filled = ended;
    // The file's last two bytes go from 0 1 to 0 0, so nothing marks the end and the reader has to
    // stop because all 16 rows are full.
    filled[filled.size() - 1] = 0; // end of line instead of end of picture
    for (const auto& [name, file] : {std::pair{"ended.bmp", ended}, {"filled.bmp", filled}}) {
        Write(folder / name, file);
        fs::resize_file(folder / name, 3'000'000'000);
    }
    // 8192 x 8192 announced: 192 MiB of pixels the limit cannot hold.
    std::vector<std::uint8_t> large = bmpwriter::Encode(1, 1, {0, 0, 0}, bmpwriter::Variant::Rgb24);
    // Width and height are little-endian from bytes 18 and 22: 0x00 0x20 reads as 0x2000, or 8192.
    // The file still holds a single pixel, so the expected "Cannot allocate memory" also shows
    // that room for the pixels is requested before their absence is noticed.
    large[18] = 0, large[19] = 0x20, large[22] = 0, large[23] = 0x20;
    Write(folder / "large.bmp", large);

    const std::string limit = "ulimit -v 65536"; // 64 MiB of address space
    const struct {
        std::string arguments;
        int exitCode;
        std::string output;
    } cases[] = {
        {"ended.bmp filled.bmp", 0, "ended.bmp: 16 x 16\nfilled.bmp: 16 x 16\n"},
        {"large.bmp", 1, "large.bmp: System Error.  Code: 12.\nCannot allocate memory.\n"},
    };
    for (const auto& c : cases) {
        // Reading either 3 GB file whole could not fit within the limit, so exit code 0 shows that
        // reading stopped at the picture's end.
        const auto result = Check(folder, c.arguments, limit);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(result.output, c.output) << c.arguments;
    }
    fs::remove_all(folder);
}

TEST(GreetingCheck, SpeaksTheUsersLanguageInTheTerminalsCharacterSet)
{
    const fs::path folder = testsupport::TemporaryFolder();
    ASSERT_TRUE(BuildRussianLocales(folder.string()));
    const std::string missing = "images/1.bmp: Cannot open file \"" + folder.string() + "/images/1.bmp\". ";
    for (const std::string locale : RussianLocales) {
        // Read back through iconv from the locale's character set.
        const auto result = Check(folder, "images/1.bmp | iconv -f " + CharsetOf(locale) + " -t UTF-8",
                                    "export LOCPATH='" + folder.string() + "' LC_ALL=" + locale);
        // The exit code is left out because a pipeline returns that of its last command, here
        // `iconv`.
        EXPECT_EQ(result.output, missing + "Нет такого файла или каталога.\n") << locale;
    }
    EXPECT_EQ(Check(folder, "images/1.bmp", "export LC_ALL=C").output, missing + "No such file or directory.\n");
    fs::remove_all(folder);
}

// A message longer than the converter's buffer comes through whole, and a
// letter the character set lacks becomes one '?', however many bytes it
// takes in UTF-8.
TEST(GreetingCheck, LongMessagesAndLettersTheCharacterSetLacks)
{
    const fs::path locales = testsupport::TemporaryFolder();
    ASSERT_TRUE(BuildRussianLocales(locales.string()));
    // Past the letter KOI8-R lacks, more than the converter's 256 bytes.
    fs::path folder = fs::path(testsupport::TemporaryFolder()) / "café";
    // Each name is 33 letters, 66 bytes in UTF-8 and so well below the usual limit of 255 for one
    // name. With the slashes, eight of them take 8 x 34 = 272 bytes in KOI8-R.
    for (int i = 0; i < 8; ++i)
        folder /= "СНовымгодомСНовымгодомСНовымгодом";
    fs::create_directories(folder);
    std::string shown = folder.string();
    // "é" is two bytes in UTF-8, and both give way to a single "?". Replacing just one byte would
    // leave a broken sequence in the expected text.
    shown.replace(shown.find("é"), std::string("é").size(), "?");
    const auto result = Check(folder, "images/1.bmp | iconv -f KOI8-R -t UTF-8",
                              "export LOCPATH='" + locales.string() + "' LC_ALL=ru_RU.KOI8-R");
    EXPECT_EQ(result.output,
              "images/1.bmp: Cannot open file \"" + shown + "/images/1.bmp\". Нет такого файла или каталога.\n");
}

// A 54-byte file announcing 16384 x 16384 pixels (allowed: pixel data cut
// short is no error) is checked for what its bytes cost: the rows no byte
// reached stay as fresh memory is, black, and untouched.
TEST(GreetingCheck, ATinyFileAnnouncingAHugePictureCostsWhatItsBytesCost)
{
    const fs::path folder = testsupport::TemporaryFolder();
    std::vector<std::uint8_t> file = bmpwriter::Encode(1, 1, {1, 2, 3}, bmpwriter::Variant::Rgb24);
    file.resize(54);
    for (const int at : {18, 22})
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(16384 >> (8 * i));
    Write(folder / "huge.bmp", file);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) == 0 && freopen("/dev/null", "w", stdout))
            execl(GREETING_BUILD_DIR "/greeting-check", "greeting-check", "huge.bmp", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "KiB at the peak, for a picture of 768 MiB";
}
