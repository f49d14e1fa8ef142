// Turns photos into the greeting's six face pictures.
//
//   greeting-pictures PHOTO... [--size N] [--into FOLDER]
//
// Each photo is read with Qt's image readers, turned as its EXIF orientation
// says, cut to its largest centred square, laid on white where it is
// transparent, scaled smoothly to N x N (default 512) and written as a 24-bit
// BMP: FOLDER/images/1.bmp to 6.bmp, FOLDER being the user's greeting folder
// unless --into names another. Fewer than six photos fill the faces in turn.
// The six files are written to a temporary folder beside images/, read back
// with the greeting's own reader, and only then moved into place, so bad
// input leaves the pictures there as they were. Exit code 0 on success, 1
// when a photo or the folder is refused, 2 for a usage error.
#include "bmp_writer.h"
#include "system/Console.h"
#include "system/SystemText.h"
#include "platform/ErrorTexts.h"
#include "uTexture.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <fcntl.h>
#include <langinfo.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int Faces = 6;
constexpr int DefaultSize = 512;
constexpr int LargestSize = 16384; // Mesa's largest texture

std::string Say(const std::string& utf8) { return sys::ToConsoleCharset(utf8); }

int Usage()
{
    std::fprintf(stderr, "usage: greeting-pictures PHOTO... [--size N] [--into FOLDER]\n");
    return 2;
}

// ${XDG_DATA_HOME:-~/.local/share}/greeting; a relative XDG_DATA_HOME is
// ignored, as the XDG rules say. The installed start script uses the same rule.
fs::path UserGreetingFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/')
        return fs::path(dataHome) / "greeting";
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : "/";
    }
    return fs::path(home) / ".local/share/greeting";
}

// What the installed Qt plugins read, for the message about a file they do
// not.
std::string ReadableFormats()
{
    std::string names;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        names += (names.empty() ? "" : ", ") + format.toStdString();
    return names;
}

// The JPEG reader reports data it had to make up (a cut file, a damaged
// segment) as warnings and still returns a picture; such a photo is refused.
std::string* DecoderWarning = nullptr;
QtMessageHandler QtDefaultHandler = nullptr;

void CatchDecoderWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (DecoderWarning && type == QtWarningMsg && context.category && std::string_view(context.category).starts_with("qt.gui.imageio.jpeg")) {
        if (DecoderWarning->empty())
            *DecoderWarning = message.trimmed().toStdString();
        return;
    }
    QtDefaultHandler(type, context, message);
}

struct Photo {
    std::string name; // as given
    QImage square;    // N x N, RGB888
};

// Reads and squares one photo, or says in `refusal` why it cannot.
std::optional<QImage> SquarePhoto(const std::string& name, int size, std::string& refusal)
{
    struct stat status;
    if (stat(name.c_str(), &status) != 0) {
        refusal = "cannot read it: " + sys::ErrorText(errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        refusal = "not a file";
        return std::nullopt;
    }
    if (const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC); fd < 0) {
        refusal = "cannot read it: " + sys::ErrorText(errno);
        return std::nullopt;
    } else {
        close(fd);
    }

    QImageReader reader(QString::fromLocal8Bit(name.c_str()));
    reader.setAutoTransform(true);
    reader.setAllocationLimit(2048); // MiB: a 100-megapixel photo
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        const std::string suffix = fs::path(name).extension().string();
        if (suffix == ".heic" || suffix == ".HEIC" || suffix == ".heif" || suffix == ".HEIF")
            refusal = "HEIC photos are not read by Qt's image plugins here; turn it into JPEG first, e.g. with "
                      "heif-convert (package libheif-examples)";
        else
            refusal = "not a picture of a kind Qt's image plugins read here (" + ReadableFormats() + ")";
        return std::nullopt;
    }

    std::string warning;
    DecoderWarning = &warning;
    QImage image = reader.read();
    DecoderWarning = nullptr;
    if (image.isNull() || !warning.empty()) {
        refusal = "broken picture: " + (warning.empty() ? reader.errorString().toStdString() : warning);
        return std::nullopt;
    }

    const int side = std::min(image.width(), image.height());
    image = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    if (image.hasAlphaChannel()) {
        QImage onWhite(image.size(), QImage::Format_RGB32);
        onWhite.fill(Qt::white);
        QPainter(&onWhite).drawImage(0, 0, image);
        image = onWhite;
    }
    return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
}

std::vector<std::uint8_t> RgbOf(const QImage& image)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(image.width()) * image.height() * 3);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = image.constScanLine(y);
        rgb.insert(rgb.end(), line, line + image.width() * 3);
    }
    return rgb;
}

bool WriteBmp(const fs::path& file, const QImage& square)
{
    return bmpwriter::Save(file.string(), bmpwriter::Encode(square.width(), square.height(), RgbOf(square), bmpwriter::Variant::Rgb24));
}

// A progress line on a terminal, replaced by the next one.
class Progress {
public:
    Progress() : shown(isatty(STDERR_FILENO)) {}
    void Show(const std::string& text)
    {
        if (shown)
            std::fprintf(stderr, "\r\033[K%s", Say(text).c_str());
    }
    ~Progress()
    {
        if (shown)
            std::fprintf(stderr, "\r\033[K");
    }

private:
    bool shown;
};

// The temporary folder beside images/, removed unless it was emptied into
// place.
class StagingFolder {
public:
    explicit StagingFolder(const fs::path& folder)
    {
        std::string pattern = (folder / ".images-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~StagingFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The line for a folder the pictures cannot be written into; exit code 1.
int CannotWriteInto(const fs::path& folder, int error)
{
    std::printf("%s: cannot write the pictures there: %s\n", folder.c_str(), Say(sys::ErrorText(error)).c_str());
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    std::setlocale(LC_ALL, "");
    QCoreApplication application(argc, argv); // where Qt's image plugins are found
    QtDefaultHandler = qInstallMessageHandler(CatchDecoderWarnings);

    std::vector<std::string> names;
    int size = DefaultSize;
    std::optional<fs::path> into;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--size" && i + 1 < argc) {
            const std::string value = argv[++i];
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
            if (error != std::errc() || end != value.data() + value.size() || size < 1 || size > LargestSize) {
                std::fprintf(stderr, "greeting-pictures: --size takes a number of pixels from 1 to %d\n", LargestSize);
                return 2;
            }
        } else if (argument == "--into" && i + 1 < argc) {
            into = fs::path(argv[++i]);
        } else if (argument == "--") {
            names.insert(names.end(), argv + i + 1, argv + argc);
            break;
        } else if (argument.starts_with("-")) {
            return Usage();
        } else {
            names.push_back(argument);
        }
    }
    if (names.empty())
        return Usage();
    if (names.size() > Faces) {
        std::fprintf(stderr, "greeting-pictures: %zu photos given, but the cube has six faces: give at most six\n", names.size());
        return 1;
    }
    const fs::path folder = into.value_or(UserGreetingFolder());

    std::vector<Photo> photos;
    bool refused = false;
    {
        Progress progress;
        for (size_t i = 0; i < names.size(); ++i) {
            progress.Show("[" + std::to_string(i + 1) + "/" + std::to_string(names.size()) + "] " + names[i]);
            std::string refusal;
            if (auto square = SquarePhoto(names[i], size, refusal)) {
                photos.push_back({names[i], *square});
            } else {
                progress.Show("");
                std::printf("%s: %s\n", names[i].c_str(), Say(refusal).c_str());
                refused = true;
            }
        }
    }
    if (refused)
        return 1;

    // Face k's picture goes where the greeting reads it, FacePictureFile(k)
    // inside the folder, and is staged under the same file name.
    const auto target = [&](int face) { return folder / FacePictureFile(face); };
    const auto photoFor = [&](int face) -> const Photo& { return photos[(face - 1) % photos.size()]; };
    std::error_code error;
    fs::create_directories(target(1).parent_path(), error);
    StagingFolder staging(folder);
    if (error || staging.path.empty())
        return CannotWriteInto(folder, error ? error.value() : errno);

    for (int face = 1; face <= Faces; ++face) {
        const fs::path file = staging.path / target(face).filename();
        if (!WriteBmp(file, photoFor(face).square))
            return CannotWriteInto(folder, errno);
        TGLTexture texture;
        try {
            LoadBitmapTexture(file.string(), texture);
        } catch (const std::exception& failure) {
            std::printf("%s: the written picture does not load: %s\n", file.c_str(), Say(ErrorBoxText(failure.what())).c_str());
            return 1;
        }
    }

    const bool utf8 = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
    for (int face = 1; face <= Faces; ++face) {
        if (std::rename((staging.path / target(face).filename()).c_str(), target(face).c_str()) != 0)
            return CannotWriteInto(folder, errno);
        std::printf("%s %s %s, %d x %d\n", photoFor(face).name.c_str(), utf8 ? "→" : "->", target(face).c_str(), size, size);
    }
    return 0;
}
