// Records the greeting as a file to send: a looping animation or a still.
//
//   greeting-record OUT [--size WxH] [--turns N] [--at TICK]
//
// The greeting runs from the pictures in the current folder's images/,
// exactly as it shows them: its own window and handlers, with no screen,
// each tick of its timer one frame, from the frame after TICK ticks (0) for
// N whole turns (1); after one turn the cube is back where it began, so
// the animation loops without a seam. OUT's extension says what is
// written: .gif (20 frames a second, for ever), .mp4 (H.264), .webm (VP9),
// .webp (animated, for ever) or .png (the one frame after TICK ticks).
// The client area is WxH (the window's own 380 x 324 unless given).
//
// The file is written beside OUT under another name and renamed at the
// end: OUT is whole or as it was before. Exit code 0 when it is written; 1
// when the greeting refuses a picture (its error box's text on stderr) or
// the file cannot be written; 2 for a usage error.
#include "command_line.h"
#include "greeting_folder.h"
#include "preview_card.h"
#include "progress_line.h"
#include "record/Encoder.h"
#include "record/EncoderThread.h"
#include "record/Recording.h"
#include "system/Console.h"
#include "system/SystemText.h"

#include "Unit1.h"
#include "uTexture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int LargestSide = 8192;
constexpr long MostTurns = 100;

std::string Say(const std::string& utf8) { return sys::ToConsoleCharset(utf8); }

const commandline::TTool Tool = {
    "greeting-record", "OUT.gif|.mp4|.webm|.webp|.png [--size WxH] [--turns N] [--at TICK] [--card WxH]",
    "Records the greeting from the pictures of the current folder's images/ (or, where it\n"
    "has none, those the menu entry shows) as a file to send, with no screen: a GIF that\n"
    "loops for ever, an H.264 MP4, a VP9 WebM, an animated WebP, or a PNG still.\n"
    "  --size WxH   the client area (380x324 unless given)\n"
    "  --turns N    whole turns of 120 frames, 20 a second (1 unless given)\n"
    "  --at TICK    begin with the frame after TICK ticks (0); a .png is that one frame\n"
    "  --card WxH   a .png: a link preview's card of WxH, the cube centred where three faces show\n"
    "Exit code 0 when OUT is written, 1 when a picture is refused or OUT cannot be written,\n"
    "2 for a usage error.\n"};

int Usage(const std::string& why = "") { return commandline::UsageError(Tool, why); }

struct TRequest {
    fs::path out;
    record::TKind kind = record::TKind::Gif;
    std::optional<std::pair<int, int>> size;
    std::optional<std::pair<int, int>> card; // a link preview's card of this size
    long turns = 1;
    long at = 0;
    bool atGiven = false;
};

bool ReadNumber(std::string_view text, long lowest, long highest, long& number)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && number >= lowest && number <= highest;
}

bool ReadSize(const std::string& text, std::pair<int, int>& size)
{
    const auto by = text.find_first_of("xX");
    long width = 0, height = 0;
    if (by == std::string::npos || !ReadNumber(std::string_view(text).substr(0, by), 1, LargestSide, width) ||
        !ReadNumber(std::string_view(text).substr(by + 1), 1, LargestSide, height))
        return false;
    size = {static_cast<int>(width), static_cast<int>(height)};
    return true;
}

// The command line; an exit code when it is not one to go on with.
std::optional<int> ReadRequest(const std::vector<std::string>& arguments, TRequest& request)
{
    std::optional<fs::path> out;
    bool turnsGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if ((argument == "--size" || argument == "--turns" || argument == "--at" || argument == "--card") && !hasValue)
            return Usage(argument + " takes a value");
        if (argument == "--size" && hasValue) {
            std::pair<int, int> size;
            if (!ReadSize(arguments[++i], size))
                return Usage("--size takes WIDTHxHEIGHT, each from 1 to " + std::to_string(LargestSide) + " pixels");
            request.size = size;
        } else if (argument == "--card" && hasValue) {
            std::pair<int, int> card;
            if (!ReadSize(arguments[++i], card))
                return Usage("--card takes WIDTHxHEIGHT, each from 1 to " + std::to_string(LargestSide) + " pixels");
            request.card = card;
        } else if (argument == "--turns" && hasValue) {
            if (!ReadNumber(arguments[++i], 1, MostTurns, request.turns))
                return Usage("--turns takes a number of whole turns from 1 to " + std::to_string(MostTurns));
            turnsGiven = true;
        } else if (argument == "--at" && hasValue) {
            if (!ReadNumber(arguments[++i], 0, 1'000'000, request.at))
                return Usage("--at takes a number of ticks from 0 to 1000000");
            request.atGiven = true;
        } else if (const auto answered = commandline::Answered(Tool, argument)) {
            return *answered;
        } else if (argument.starts_with("-") && argument != "-") {
            return commandline::UnknownOption(Tool, argument);
        } else if (out) {
            return Usage("one OUT only");
        } else {
            out = argument;
        }
    }
    if (!out)
        return Usage();
    const auto kind = record::KindOf(out->filename().string());
    if (!kind)
        return Usage(Say(sys::ArgumentToConsole(out->string())) + ": the name must end in .gif, .mp4, .webm, .webp or .png");
    if (turnsGiven && !record::IsAnimation(*kind))
        return Usage("--turns is for the animations; a .png is one still");
    if (request.card && (*kind != record::TKind::Png || request.size))
        return Usage("--card is for a .png, and sets its frame's size itself");
    if (request.card && previewcard::SideFor(request.card->second) > LargestSide)
        return Usage("--card's height is at most " + std::to_string(LargestSide * 63 / 100) + " pixels");
    // (The window's own size is even.)
    if (request.size && record::NeedsEvenSize(*kind) && (request.size->first % 2 || request.size->second % 2))
        return Usage("a video's --size takes even numbers of pixels");
    request.out = *out;
    request.kind = *kind;
    return std::nullopt;
}

// Ticks until both angles are back where they are now: one turn.
long TicksPerTurn()
{
    long ticks = 0;
    std::int32_t y = AngleY, z = AngleZ;
    do {
        y = NextAngle(y);
        z = NextAngle(z);
        ++ticks;
    } while (y != AngleY || z != AngleZ);
    return ticks;
}

std::atomic<int> stopSignal = 0;
extern "C" void StopOnSignal(int signal) { stopSignal = signal; }

// Test seam: GREETING_RECORD_TRACE=FILE gets a line as each stage begins
// ("stage starting", "stage rendering", "stage finishing") and the ticks
// played before the first frame ("ticks N"); GREETING_RECORD_HOLD=STAGE
// waits at that stage's beginning, as a long one would, until a signal
// comes (30 s at the most).
void Stage(const std::string& stage)
{
    if (const char* trace = std::getenv("GREETING_RECORD_TRACE")) {
        if (FILE* file = std::fopen(trace, "a")) {
            std::fprintf(file, "%s\n", stage.c_str());
            std::fclose(file);
        }
    }
    const char* hold = std::getenv("GREETING_RECORD_HOLD");
    if (hold && stage == std::string("stage ") + hold)
        for (int waited = 0; waited < 3000 && !stopSignal; ++waited)
            usleep(10000);
}

// The file being written beside OUT, removed unless it is put in OUT's
// place: an interrupted or failed recording leaves nothing. Its name,
// ".OUT.part-PID-XXXXXX", says whose it is: one left by a run that was
// killed outright is removed by the next run in that folder.
class TPartFile {
public:
    explicit TPartFile(const fs::path& out)
    {
        RemoveStale(out);
        std::string pattern = (FolderOf(out) / (Prefix(out) + std::to_string(getpid()) + "-XXXXXX")).string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            error = errno;
            return;
        }
        // What a file made in the usual way would get, not mkstemp's 0600.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        close(fd);
        path = pattern;
    }
    ~TPartFile()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
    bool Made() const { return !path.empty(); }
    int Error() const { return error; }
    const std::string& Path() const { return path; }
    // Puts the file in OUT's place; an errno on failure.
    int MoveTo(const fs::path& out)
    {
        if (std::rename(path.c_str(), out.c_str()) != 0)
            return errno;
        path.clear();
        return 0;
    }

private:
    static fs::path FolderOf(const fs::path& out) { return out.has_parent_path() ? out.parent_path() : fs::path("."); }
    static std::string Prefix(const fs::path& out) { return "." + out.filename().string() + ".part-"; }

    // Part files of OUT whose process is gone.
    static void RemoveStale(const fs::path& out)
    {
        std::error_code failed;
        const std::string prefix = Prefix(out);
        for (const auto& entry : fs::directory_iterator(FolderOf(out), failed)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(prefix))
                continue;
            long pid = 0;
            const auto [end, error] = std::from_chars(name.data() + prefix.size(), name.data() + name.size(), pid);
            if (error == std::errc() && end < name.data() + name.size() && *end == '-' && pid > 0 &&
                kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                fs::remove(entry.path(), failed);
        }
    }

    std::string path;
    int error = 0;
};

int CannotWrite(const fs::path& out, const std::string& why)
{
    std::fprintf(stderr, "greeting-record: %s: cannot write it: %s\n", Say(sys::ArgumentToConsole(out.string())).c_str(),
                 Say(why).c_str());
    return 1;
}

std::string SizeText(std::uintmax_t bytes)
{
    char text[32];
    if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.0f KiB", bytes / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
    return text;
}

// Which of the pictures the greeting refused, named with what it said.
std::string RefusalWithItsFile(const std::string& refusal)
{
    for (int face = 1; face <= 6; ++face) {
        TGLTexture texture;
        try {
            LoadBitmapTexture(FacePictureFile(face), texture);
        } catch (const std::exception&) {
            return FacePictureFile(face) + ": " + refusal;
        }
    }
    return refusal;
}

// Where the pictures are: the current folder's images/, or where it has
// none the folder the menu entry starts the greeting in (as greeting-start
// chooses it), said on a terminal.
void GoWhereThePicturesAre()
{
    std::error_code failed;
    if (fs::is_directory("images", failed))
        return;
    for (const fs::path& folder : {UserGreetingFolder(), fs::path("/usr/share/greeting")})
        if (fs::is_directory(folder / "images", failed)) {
            fs::current_path(folder, failed);
            if (!failed && isatty(STDERR_FILENO))
                std::fprintf(stderr, "greeting-record: the pictures of %s\n", Say(sys::ArgumentToConsole(folder.string())).c_str());
            return;
        }
}

// A recording that cannot fit in the memory this process may have (an
// address-space limit: ulimit -v) is refused before anything is made, in
// so many words: the renderer would die of it half-way.
std::optional<std::string> BeyondMemoryLimit(const record::TMovie& movie)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const std::uint64_t needed = record::PeakBytes(movie);
    if (needed <= limit.rlim_cur)
        return std::nullopt;
    const auto gigabytes = [](std::uint64_t bytes) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
        return std::string(text);
    };
    return std::to_string(movie.Width) + " x " + std::to_string(movie.Height) + " needs about " + gigabytes(needed) +
           " of memory, and this process may have " + gigabytes(limit.rlim_cur) + " (ulimit -v)";
}

int Record(TRequest request)
{
    // OUT first: a folder, or a folder that cannot be written into, is
    // refused before anything is rendered.
    // (Said as given; kept whole, for the pictures may be in another folder.)
    const fs::path given = request.out;
    std::error_code failed;
    request.out = fs::absolute(request.out, failed);
    if (fs::is_directory(request.out, failed))
        return CannotWrite(given, sys::ErrorText(EISDIR));
    TPartFile part(request.out);
    if (!part.Made())
        return CannotWrite(given, sys::ErrorText(part.Error()));

    GoWhereThePicturesAre();
    Stage("stage starting");
    // A card's frame: square, at the card's tick unless another is asked for.
    if (request.card) {
        const int side = previewcard::SideFor(request.card->second);
        request.size = std::pair{side, side};
        if (!request.atGiven)
            request.at = previewcard::Tick;
    }
    // (The window's own size takes little.) A card is larger than its frame.
    if (const auto size = request.card ? request.card : request.size)
        if (const auto beyond = BeyondMemoryLimit({request.kind, size->first, size->second}))
            return CannotWrite(given, *beyond);
    record::TRecording greeting(request.size);
    if (const auto refusal = greeting.Refusal()) {
        std::fprintf(stderr, "%s\n", Say(RefusalWithItsFile(*refusal)).c_str());
        return 1;
    }
    // The scene repeats every turn: the frame after `at` ticks is the one
    // after as many ticks as `at` is past its last whole turn.
    const long ticksPerTurn = TicksPerTurn();
    const long ticks = request.at % ticksPerTurn;
    for (long tick = 0; tick < ticks && !stopSignal; ++tick)
        greeting.Tick();
    Stage("ticks " + std::to_string(ticks));
    if (stopSignal)
        return 128 + stopSignal;

    const auto& first = greeting.Frame();
    const long frames = record::IsAnimation(request.kind) ? ticksPerTurn * request.turns : 1;
    const int tickMilliseconds = static_cast<int>(greeting.TickMilliseconds());

    TProgressLine progress;
    try {
        const int width = request.card ? request.card->first : first.Width;
        const int height = request.card ? request.card->second : first.Height;
        record::TEncoderThread encoder({request.kind, width, height, tickMilliseconds}, part.Path());
        Stage("stage rendering");
        for (long frame = 0; frame < frames; ++frame) {
            if (stopSignal)
                return 128 + stopSignal;
            if (frame > 0)
                greeting.Tick();
            const auto& shown = greeting.Frame();
            // (Not one call with a conditional: that would copy the frame
            // into fresh memory first.)
            if (request.card)
                encoder.Add(previewcard::Compose(shown.Rgb.data(), 3, shown.Width, width, height));
            else
                encoder.Add(shown.Rgb);
            progress.Show("frames: " + std::to_string(frame + 1) + " of " + std::to_string(frames) + " rendered, " +
                          std::to_string(encoder.Encoded()) + " encoded");
        }
        progress.Show("frames: " + std::to_string(frames) + " of " + std::to_string(frames) + " rendered, finishing");
        Stage("stage finishing");
        if (stopSignal)
            return 128 + stopSignal;
        encoder.Finish();
    } catch (const record::TEncodeFailure& failure) {
        progress.Clear();
        return CannotWrite(given, failure.what());
    }
    progress.Clear();
    if (stopSignal)
        return 128 + stopSignal;
    if (const int error = part.MoveTo(request.out))
        return CannotWrite(given, sys::ErrorText(error));

    std::error_code ignored;
    const auto bytes = fs::file_size(request.out, ignored);
    const auto& last = greeting.Frame();
    std::string what = request.card ? std::to_string(request.card->first) + " x " + std::to_string(request.card->second) + ", a link preview"
                                    : std::to_string(last.Width) + " x " + std::to_string(last.Height);
    if (record::IsAnimation(request.kind)) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", frames * tickMilliseconds / 1000.0);
        what += ", " + std::to_string(frames) + " frames, " + seconds + " s";
    } else {
        what += ", the frame after " + std::to_string(request.at) + " ticks";
    }
    std::printf("%s: %s, %s\n", Say(sys::ArgumentToConsole(given.string())).c_str(), what.c_str(),
                SizeText(bytes).c_str());
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    std::setlocale(LC_ALL, "");
    TRequest request;
    if (const auto exitCode = ReadRequest(sys::Arguments(argc, argv), request))
        return *exitCode;
    record::QuietenLibraries();
    // Test seam: the n-th call to the libraries that the encoder checks fails.
    if (const char* failing = std::getenv("GREETING_RECORD_FAIL_CALL"))
        record::FailLibraryCallForTesting(std::strtol(failing, nullptr, 10));
    // Mesa's software renderer draws these small frames fastest on the
    // thread that asks (its own threads cost more to wake than they save);
    // a user's own setting stays.
    setenv("LP_NUM_THREADS", "0", 0);
    std::signal(SIGINT, StopOnSignal);
    std::signal(SIGTERM, StopOnSignal);
    std::signal(SIGHUP, StopOnSignal);
    try {
        return Record(request);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "greeting-record: %s\n", Say(failure.what()).c_str());
        return 1;
    }
}
