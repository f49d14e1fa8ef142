// Turns photos into the greeting's six face pictures.
//
//   greeting-pictures PHOTO... [--size N] [--into FOLDER]
//
// Each photo is read with Qt's image readers, turned as its EXIF orientation
// says, cut to its largest centred square, laid on white where it is
// transparent, scaled to N x N (default 512), turned or mirrored for its face
// so that the cube shows it the right way round (face_picture.h) and written
// as a 24-bit BMP: FOLDER/images/1.bmp to 6.bmp, FOLDER being the user's greeting folder
// unless --into names another. Fewer than six photos fill the faces in turn.
// The six files are written to a temporary folder beside images/, read back
// with the greeting's own reader, and only then moved into place, so bad
// input leaves the pictures there as they were. A folder holding the web
// page's link preview (greeting-preview.png) gets it recorded again with the
// new pictures, by the greeting-record beside this program. Exit code 0 on
// success, 1 when a photo or the folder is refused or the preview cannot be
// recorded, 2 for a usage error.
#include "bmp_writer.h"
#include "command_line.h"
#include "face_picture.h"
#include "greeting_folder.h"
#include "progress_line.h"
#include "system/Console.h"
#include "system/SystemText.h"
#include "platform/ErrorTexts.h"
#include "uTexture.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int Faces = 6;
constexpr int DefaultSize = 512;
constexpr int LargestSize = 16384; // Mesa's largest texture
// The most a decoded photo may take, at four bytes a pixel: 536 megapixels.
constexpr long long LargestPhotoBytes = 2048ll << 20;

std::string Say(const std::string& utf8) { return sys::ToConsoleCharset(utf8); }

const commandline::TTool Tool = {
    "greeting-pictures", "PHOTO... [--size N] [--into FOLDER]",
    "Turns up to six photos into the greeting's face pictures, the right way round on the\n"
    "cube: each cut to its largest centred square, scaled to N x N (512 unless given) and\n"
    "written as FOLDER/images/1.bmp to 6.bmp (${XDG_DATA_HOME:-~/.local/share}/greeting\n"
    "unless given). Fewer photos fill the faces in turn.\n"
    "Exit code 0 when the pictures are written, 1 when a photo or the folder is refused,\n"
    "2 for a usage error.\n"};

int Usage() { return commandline::UsageError(Tool); }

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
    std::string name;                 // as given
    std::vector<std::uint8_t> square; // N x N RGB, not yet turned for a face
};

// Reads and squares one photo, or says in `refusal` why it cannot.
std::optional<std::vector<std::uint8_t>> SquarePhoto(const std::string& name, int size, std::string& refusal)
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
    reader.setAllocationLimit(static_cast<int>(LargestPhotoBytes >> 20)); // MiB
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

    // The size first, from the header: a photo too large to decode is named
    // with its size, before a decoder tries.
    if (const QSize announced = reader.size(); announced.isValid() &&
                                               static_cast<double>(announced.width()) * announced.height() * 4 > LargestPhotoBytes) {
        refusal = std::to_string(announced.width()) + " x " + std::to_string(announced.height()) + ": too large (at most " +
                  std::to_string(LargestPhotoBytes / 4 / 1000000) + " megapixels)";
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

    // Straight alpha, as the face picture rule lays it on white.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = image.constScanLine(y);
        rgba.insert(rgba.end(), line, line + image.width() * 4);
    }
    return facepicture::SquareOf({image.width(), image.height(), rgba.data()}, size);
}

// The photo's square turned for its face, so that the cube shows it the
// right way round, as a 24-bit BMP.
bool WriteBmp(const fs::path& file, const Photo& photo, int face, int size)
{
    std::vector<std::uint8_t> rgb = photo.square;
    facepicture::TurnForFace(rgb, size, face);
    return bmpwriter::Save(file.string(), bmpwriter::Encode(size, size, rgb, bmpwriter::Variant::Rgb24));
}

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

struct Request {
    std::vector<std::string> photos;
    int size = DefaultSize;
    fs::path folder;
};

// The command line; an exit code when it is not one to go on with.
std::optional<int> ReadRequest(int argc, char* argv[], Request& request)
{
    std::optional<fs::path> into;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--size" || argument == "--into") && i + 1 == argc) {
            std::fprintf(stderr, "greeting-pictures: %s takes a value\n", argument.c_str());
            return Usage();
        }
        if (argument == "--size" && i + 1 < argc) {
            const std::string value = argv[++i];
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), request.size);
            if (error != std::errc() || end != value.data() + value.size() || request.size < 1 || request.size > LargestSize) {
                std::fprintf(stderr, "greeting-pictures: --size takes a number of pixels from 1 to %d\n", LargestSize);
                return 2;
            }
        } else if (argument == "--into" && i + 1 < argc) {
            into = fs::path(argv[++i]);
        } else if (argument == "--") {
            request.photos.insert(request.photos.end(), argv + i + 1, argv + argc);
            break;
        } else if (const auto answered = commandline::Answered(Tool, argument)) {
            return *answered;
        } else if (argument.starts_with("-")) {
            return commandline::UnknownOption(Tool, argument);
        } else {
            request.photos.push_back(argument);
        }
    }
    if (request.photos.empty())
        return Usage();
    if (request.photos.size() > Faces) {
        std::fprintf(stderr, "greeting-pictures: %zu photos given, but the cube has six faces: give at most six\n",
                     request.photos.size());
        return 1;
    }
    request.folder = into.value_or(UserGreetingFolder());
    return std::nullopt;
}

// Every photo squared, or nothing when one is refused (each refusal said).
std::optional<std::vector<Photo>> SquarePhotos(const Request& request)
{
    std::vector<Photo> photos;
    bool refused = false;
    TProgressLine progress;
    const auto& names = request.photos;
    for (size_t i = 0; i < names.size(); ++i) {
        progress.Show("[" + std::to_string(i + 1) + "/" + std::to_string(names.size()) + "] " + names[i]);
        std::string refusal;
        if (auto square = SquarePhoto(names[i], request.size, refusal)) {
            photos.push_back({names[i], *square});
        } else {
            progress.Clear();
            std::printf("%s: %s\n", names[i].c_str(), Say(refusal).c_str());
            refused = true;
        }
    }
    if (refused)
        return std::nullopt;
    return photos;
}

// Face k's picture goes where the greeting reads it, FacePictureFile(k)
// inside the folder, and is staged under the same file name.
fs::path Target(const fs::path& folder, int face) { return folder / FacePictureFile(face); }
const Photo& PhotoFor(const std::vector<Photo>& photos, int face) { return photos[(face - 1) % photos.size()]; }

// Writes the six pictures into the staging folder and reads each back with
// the greeting's own reader; an exit code when one fails.
std::optional<int> StagePictures(const fs::path& folder, const StagingFolder& staging, const std::vector<Photo>& photos,
                                 int size)
{
    for (int face = 1; face <= Faces; ++face) {
        const fs::path file = staging.path / Target(folder, face).filename();
        if (!WriteBmp(file, PhotoFor(photos, face), face, size))
            return CannotWriteInto(folder, errno);
        TGLTexture texture;
        try {
            LoadBitmapTexture(file.string(), texture);
        } catch (const std::exception& failure) {
            std::printf("%s: the written picture does not load: %s\n", file.c_str(), Say(ErrorBoxText(failure.what())).c_str());
            return 1;
        }
    }
    return std::nullopt;
}

// Moves the staged pictures into place, a line for each.
int MoveIntoPlace(const fs::path& folder, const StagingFolder& staging, const std::vector<Photo>& photos, int size)
{
    const bool utf8 = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
    for (int face = 1; face <= Faces; ++face) {
        const fs::path target = Target(folder, face);
        if (std::rename((staging.path / target.filename()).c_str(), target.c_str()) != 0)
            return CannotWriteInto(folder, errno);
        std::printf("%s %s %s, %d x %d\n", PhotoFor(photos, face).name.c_str(), utf8 ? "→" : "->", target.c_str(), size, size);
    }
    return 0;
}

// The web page's still for link previews, when the folder is a built page's.
constexpr const char* PreviewFile = "greeting-preview.png";

// A PNG's size from its header: the signature, then IHDR's width and height.
std::optional<std::pair<unsigned, unsigned>> PngSize(const fs::path& file)
{
    unsigned char header[24] = {};
    FILE* stream = std::fopen(file.c_str(), "rb");
    if (!stream)
        return std::nullopt;
    const bool read = std::fread(header, 1, sizeof header, stream) == sizeof header;
    std::fclose(stream);
    if (!read || std::memcmp(header, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const auto big = [&](int at) {
        return unsigned(header[at]) << 24 | unsigned(header[at + 1]) << 16 | unsigned(header[at + 2]) << 8 | header[at + 3];
    };
    return std::pair{big(16), big(20)};
}

// Records the page's preview again, at the size it has, from the new
// pictures; an exit code.
int RecordPreviewAgain(const fs::path& folder)
{
    const fs::path preview = folder / PreviewFile;
    const auto size = PngSize(preview);
    const fs::path recorder = fs::read_symlink("/proc/self/exe").parent_path() / "greeting-record";
    const auto cannot = [&](const std::string& why) {
        std::printf("%s: the link preview is not recorded again: %s\n", preview.c_str(), why.c_str());
        return 1;
    };
    if (!size)
        return cannot("it is not a PNG picture");
    if (access(recorder.c_str(), X_OK) != 0)
        return cannot(recorder.string() + " is not there");
    std::fflush(stdout);
    const std::string sizeText = std::to_string(size->first) + "x" + std::to_string(size->second);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) == 0)
            execl(recorder.c_str(), recorder.c_str(), PreviewFile, "--card", sizeText.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return cannot(Say(sys::ErrorText(errno)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return cannot("greeting-record did not succeed");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    std::setlocale(LC_ALL, "");
    QCoreApplication application(argc, argv); // where Qt's image plugins are found
    QtDefaultHandler = qInstallMessageHandler(CatchDecoderWarnings);

    Request request;
    if (const auto exitCode = ReadRequest(argc, argv, request))
        return *exitCode;
    const auto photos = SquarePhotos(request);
    if (!photos)
        return 1;

    std::error_code error;
    fs::create_directories(Target(request.folder, 1).parent_path(), error);
    StagingFolder staging(request.folder);
    if (error || staging.path.empty())
        return CannotWriteInto(request.folder, error ? error.value() : errno);
    if (const auto exitCode = StagePictures(request.folder, staging, *photos, request.size))
        return *exitCode;
    if (const int exitCode = MoveIntoPlace(request.folder, staging, *photos, request.size))
        return exitCode;
    if (fs::exists(request.folder / PreviewFile))
        return RecordPreviewAgain(request.folder);
    return 0;
}
