// greeting-record as someone sending the greeting runs it: a process with
// no display, in a folder of pictures, whose file is then decoded back with
// FFmpeg's libraries (the animated WebP with libwebp's) and compared with
// the frames the headless layer itself presents.
#include "bmp_writer.h"
#include "process.h"
#include "Unit1.h"
#include "record/Recording.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}
#include <webp/demux.h>

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using desktop::Run;
using testsupport::CommandResult;
using testsupport::ReadFileText;
using testsupport::TemporaryFolder;

using Rgb = std::vector<std::uint8_t>;

const desktop::Environment NoDisplay = {{"DISPLAY", "\x01"}, {"WAYLAND_DISPLAY", "\x01"}};

// Six photo-like pictures: smooth gradients of many colours, so that a GIF
// palette has to choose among thousands.
std::string PhotoFolder(int missing = 0)
{
    const std::string folder = TemporaryFolder();
    fs::create_directories(folder + "/images");
    constexpr int side = 96;
    for (int face = 1; face <= 6; ++face) {
        if (face == missing)
            continue;
        Rgb rgb;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double angle = face + x * 0.05 + y * 0.02;
                rgb.push_back(static_cast<std::uint8_t>(127 + 120 * std::sin(angle)));
                rgb.push_back(static_cast<std::uint8_t>(x * 255 / side));
                rgb.push_back(static_cast<std::uint8_t>((y * 255 / side + face * 40) % 256));
            }
        bmpwriter::Save(folder + "/images/" + std::to_string(face) + ".bmp",
                        bmpwriter::Encode(side, side, rgb, bmpwriter::Variant::Rgb24));
    }
    return folder;
}

CommandResult Record(const std::string& folder, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), GREETING_RECORDER);
    return Run(arguments, NoDisplay, folder);
}

// The greeting's render state as a new process has it: each recording in
// this process starts as the recorder's own process does.
void StartAfresh(const std::string& folder)
{
    AngleY = AngleZ = 0;
    FaceTextures = {};
    fs::current_path(folder);
}

// The frames the headless layer presents after each of `ticks` ticks, from
// the greeting in `folder`.
std::map<int, Rgb> FramesAt(const std::string& folder, std::pair<int, int> size, const std::vector<int>& ticks)
{
    const fs::path previous = fs::current_path();
    StartAfresh(folder);
    std::map<int, Rgb> frames;
    {
        record::TRecording greeting(size);
        for (int tick = 0; tick <= ticks.back(); ++tick) {
            if (tick > 0)
                greeting.Tick();
            if (std::find(ticks.begin(), ticks.end(), tick) != ticks.end())
                frames[tick] = greeting.Frame().Rgb;
        }
    }
    fs::current_path(previous);
    return frames;
}

double Psnr(const Rgb& a, const Rgb& b)
{
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        squares += (a[i] - b[i]) * (a[i] - b[i]);
    if (squares == 0)
        return INFINITY;
    return 10 * std::log10(255.0 * 255.0 / (squares / static_cast<double>(a.size())));
}

// A file decoded back: its frames as RGB, each frame's time, the whole.
struct Decoded {
    int width = 0, height = 0;
    std::vector<Rgb> frames;
    std::vector<long> milliseconds; // each frame's time on screen
    double seconds = 0;
    double framesPerSecond = 0;
    int loops = -1; // -1: not said; 0: for ever
};

Rgb ToRgb(const AVFrame* frame, SwsContext*& scaler)
{
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                  frame->width, frame->height, AV_PIX_FMT_RGB24,
                                  SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    const int matrix = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    sws_setColorspaceDetails(scaler, sws_getCoefficients(matrix), frame->color_range == AVCOL_RANGE_JPEG,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    Rgb rgb(static_cast<std::size_t>(frame->width) * frame->height * 3);
    std::uint8_t* planes[4] = {rgb.data()};
    int strides[4] = {frame->width * 3};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    return rgb;
}

Decoded DecodeWithFFmpeg(const std::string& path)
{
    Decoded decoded;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return decoded;
    avformat_find_stream_info(format, nullptr);
    const AVStream* stream = format->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    avcodec_open2(context, codec, nullptr);
    decoded.width = context->width;
    decoded.height = context->height;
    decoded.framesPerSecond = av_q2d(stream->avg_frame_rate);
    decoded.seconds = format->duration / static_cast<double>(AV_TIME_BASE);

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    const auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0)
            decoded.frames.push_back(ToRgb(frame, scaler));
    };
    while (av_read_frame(format, packet) >= 0) {
        decoded.milliseconds.push_back(av_rescale_q(packet->duration, stream->time_base, {1, 1000}));
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        receive();
    }
    avcodec_send_packet(context, nullptr);
    receive();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return decoded;
}

// The loop count in a GIF's NETSCAPE2.0 block: sub-block 3 bytes, 1, count.
int GifLoops(const std::string& bytes)
{
    const auto at = bytes.find("NETSCAPE2.0");
    if (at == std::string::npos || at + 16 > bytes.size() || bytes[at + 11] != 3 || bytes[at + 12] != 1)
        return -1;
    return static_cast<std::uint8_t>(bytes[at + 13]) | static_cast<std::uint8_t>(bytes[at + 14]) << 8;
}

// FFmpeg here reads no animated WebP; libwebp, which wrote it, does.
Decoded DecodeWebP(const std::string& path)
{
    Decoded decoded;
    const std::string bytes = ReadFileText(path);
    WebPData data = {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        return decoded;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    decoded.width = static_cast<int>(info.canvas_width);
    decoded.height = static_cast<int>(info.canvas_height);
    decoded.loops = static_cast<int>(info.loop_count);
    int previous = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* rgba = nullptr;
        int timestamp = 0; // when the frame ends
        WebPAnimDecoderGetNext(decoder, &rgba, &timestamp);
        Rgb rgb;
        for (std::size_t i = 0; i < static_cast<std::size_t>(decoded.width) * decoded.height; ++i)
            rgb.insert(rgb.end(), rgba + i * 4, rgba + i * 4 + 3);
        decoded.frames.push_back(std::move(rgb));
        decoded.milliseconds.push_back(timestamp - previous);
        previous = timestamp;
    }
    decoded.seconds = previous / 1000.0;
    decoded.framesPerSecond = decoded.frames.size() / decoded.seconds;
    WebPAnimDecoderDelete(decoder);
    return decoded;
}

struct Kind {
    std::string extension;
    std::pair<int, int> size;
    // Each compared frame against the layer's own, in dB: 2 dB below what
    // these encoders give here. A neighbouring frame is at 24 to 26.
    double leastPsnr;
};

// Each animation decoded back: a turn of 120 frames of 50 ms, 6.0 s, loops
// for ever where the kind says loops, at the size asked for; frames 0, 30
// and 61 are those the headless layer shows, closer to them than to the
// frames before and after.
TEST(Recorder, EachAnimationDecodesBackAsOneTurnOfTheGreetingsOwnFrames)
{
    const std::string folder = PhotoFolder();
    const std::vector<int> compared = {0, 30, 61};
    const std::vector<int> needed = {0, 1, 29, 30, 31, 60, 61, 62, 119};
    std::map<std::pair<int, int>, std::map<int, Rgb>> layerFrames;
    for (const Kind& kind : {Kind{".gif", {380, 324}, 32}, Kind{".mp4", {320, 240}, 32}, Kind{".webm", {380, 324}, 32},
                             Kind{".webp", {250, 200}, 30}}) {
        SCOPED_TRACE(kind.extension);
        const std::string out = "greeting" + kind.extension;
        std::vector<std::string> arguments = {out};
        if (kind.size != std::pair{380, 324})
            arguments.insert(arguments.end(),
                             {"--size", std::to_string(kind.size.first) + "x" + std::to_string(kind.size.second)});
        const CommandResult result = Record(folder, arguments);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_EQ(result.errors, "") << "nothing but the result off a terminal";
        EXPECT_NE(result.output.find(out), std::string::npos) << result.output;

        const std::string path = folder + "/" + out;
        const Decoded decoded = kind.extension == ".webp" ? DecodeWebP(path) : DecodeWithFFmpeg(path);
        ASSERT_EQ(decoded.frames.size(), 120u);
        EXPECT_EQ(decoded.width, kind.size.first);
        EXPECT_EQ(decoded.height, kind.size.second);
        EXPECT_NEAR(decoded.framesPerSecond, 20.0, 1e-6);
        EXPECT_NEAR(decoded.seconds, 6.0, 1e-6);
        if (kind.extension == ".gif" || kind.extension == ".webp") {
            for (std::size_t i = 0; i < decoded.milliseconds.size(); ++i)
                ASSERT_EQ(decoded.milliseconds[i], 50) << "frame " << i;
            EXPECT_EQ(kind.extension == ".gif" ? GifLoops(ReadFileText(path)) : decoded.loops, 0) << "for ever";
        }

        auto& frames = layerFrames[kind.size];
        if (frames.empty())
            frames = FramesAt(folder, kind.size, needed);
        for (const int tick : compared) {
            SCOPED_TRACE("frame " + std::to_string(tick));
            const double psnr = Psnr(decoded.frames[tick], frames[tick]);
            EXPECT_GE(psnr, kind.leastPsnr);
            const int before = tick == 0 ? 119 : tick - 1;
            EXPECT_GT(psnr, Psnr(decoded.frames[tick], frames[before]) + 3) << "not the frame before";
            EXPECT_GT(psnr, Psnr(decoded.frames[tick], frames[tick + 1]) + 3) << "not the frame after";
        }
    }
}

// The most memory a recording took, in KiB, as the kernel counted it.
long PeakKibOfRecording(const std::string& folder, const std::vector<std::string>& arguments)
{
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(GREETING_RECORDER)};
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (chdir(folder.c_str()) == 0)
            execv(GREETING_RECORDER, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// A GIF is written a frame at a time, each with a palette of its own: it
// keeps the pictures' colours, takes as much memory for ten turns as for
// one, and leaves gifsicle's heaviest squeeze little to take.
TEST(Recorder, AGifKeepsTheColoursInFlatMemoryAndLeavesLittleToSqueeze)
{
    const std::string folder = PhotoFolder();
    const long one = PeakKibOfRecording(folder, {"one.gif"}), ten = PeakKibOfRecording(folder, {"ten.gif", "--turns", "10"});
    ASSERT_GT(one, 0);
    ASSERT_GT(ten, 0);
    EXPECT_LE(ten, one * 1.25) << "peak memory of ten turns against one, KiB";

    const Decoded decoded = DecodeWithFFmpeg(folder + "/one.gif");
    ASSERT_EQ(decoded.frames.size(), 120u);
    const auto frames = FramesAt(folder, {380, 324}, {0, 15, 30, 61, 119});
    // 36.7 dB at the least here (frame 15, three faces); one palette for
    // the whole turn, dithered, gave 34.
    for (const auto& [tick, frame] : frames)
        EXPECT_GE(Psnr(decoded.frames[tick], frame), 36) << "frame " << tick;

    // Squeezed: these photo-like pictures, and the default ones, flat.
    const std::string flat = TemporaryFolder();
    fs::copy(GREETING_BUILD_DIR "/greeting-folder/images", flat + "/images");
    ASSERT_EQ(Record(flat, {"one.gif"}).exitCode, 0);
    for (const std::string& pictures : {folder, flat}) {
        const auto squeezed = testsupport::Capture("cd '" + pictures + "' && gifsicle -O3 one.gif -o squeezed.gif 2>&1");
        ASSERT_EQ(squeezed.exitCode, 0) << squeezed.output;
        const auto ours = fs::file_size(pictures + "/one.gif"), theirs = fs::file_size(pictures + "/squeezed.gif");
        EXPECT_LT(ours, theirs * 1.03) << pictures << ": gifsicle -O3 took " << ours << " bytes to " << theirs;
    }
}

// A still is the layer's frame after --at ticks, pixel for pixel.
TEST(Recorder, APngIsTheFrameAfterTheTicksAskedForExactly)
{
    const std::string folder = PhotoFolder();
    const auto frames = FramesAt(folder, {300, 200}, {0, 61});
    for (const int tick : {0, 61}) {
        SCOPED_TRACE(tick);
        std::vector<std::string> arguments = {"still.png", "--size", "300x200"};
        if (tick)
            arguments.insert(arguments.end(), {"--at", std::to_string(tick)});
        const CommandResult result = Record(folder, arguments);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const Decoded decoded = DecodeWithFFmpeg(folder + "/still.png");
        ASSERT_EQ(decoded.frames.size(), 1u);
        EXPECT_EQ(decoded.width, 300);
        EXPECT_EQ(decoded.height, 200);
        EXPECT_TRUE(decoded.frames[0] == frames.at(tick)) << "PSNR " << Psnr(decoded.frames[0], frames.at(tick));
    }
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A picture the greeting refuses: its box's text, exit code 1, and OUT as
// it was, or not there at all; nothing written beside it.
TEST(Recorder, ARefusedPictureSaysTheBoxsTextAndLeavesOutAsItWas)
{
    const std::string folder = PhotoFolder(3);
    const fs::path previous = fs::current_path();
    StartAfresh(folder);
    const auto boxText = record::TRecording({}).Refusal();
    fs::current_path(previous);
    ASSERT_TRUE(boxText);
    ASSERT_NE(boxText->find("3.bmp"), std::string::npos) << *boxText;

    testsupport::WriteFile(folder + "/earlier.gif", std::vector<std::uint8_t>{'o', 'l', 'd'});
    for (const std::string out : {"earlier.gif", "new.mp4", "new.png"}) {
        SCOPED_TRACE(out);
        const CommandResult result = Record(folder, {out});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errors, "images/3.bmp: " + *boxText + "\n") << "the box's text, after the picture's name";
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"earlier.gif", "images"}));
        EXPECT_EQ(ReadFileText(folder + "/earlier.gif"), "old");
    }
}

// The recorder's test seam: its stages and the ticks it played first
// traced into `trace`; with `hold`, it waits at that stage.
desktop::Environment RecordEnvironment(const std::string& trace, const std::string& hold = "")
{
    desktop::Environment environment = NoDisplay;
    environment["GREETING_RECORD_TRACE"] = trace;
    if (!hold.empty())
        environment["GREETING_RECORD_HOLD"] = hold;
    return environment;
}

// Stopped at any stage (Ctrl-C, a logout, a kill), it ends within a second
// with 128 + the signal, writes nothing and leaves an earlier OUT as it was;
// a part file a killed run left is removed by the next run in the folder,
// one whose run goes on is not.
TEST(Recorder, StoppedAtAnyStageItEndsAtOnceAndLeavesOutAsItWas)
{
    const std::string folder = PhotoFolder();
    for (const std::string stage : {"starting", "rendering", "finishing"})
        for (const int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(stage + " " + std::to_string(signal));
            testsupport::WriteFile(folder + "/greeting.gif", std::vector<std::uint8_t>{'o', 'l', 'd'});
            const std::string trace = TemporaryFolder() + "/trace";
            desktop::Process recorder({GREETING_RECORDER, "greeting.gif"}, RecordEnvironment(trace, stage), folder);
            ASSERT_TRUE(desktop::Eventually([&] { return ReadFileText(trace).find("stage " + stage) != std::string::npos; },
                                            std::chrono::seconds(60)));
            const auto sent = std::chrono::steady_clock::now();
            kill(recorder.Pid(), signal);
            const auto code = recorder.Wait(std::chrono::seconds(10));
            ASSERT_TRUE(code);
            EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1));
            EXPECT_EQ(*code, 128 + signal);
            EXPECT_EQ(ReadFileText(folder + "/greeting.gif"), "old");
            EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"greeting.gif", "images"}));
        }

    // A run killed outright (its pid gone), and one still going (ours).
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string stale = ".greeting.gif.part-" + std::to_string(gone) + "-a1b2c3";
    const std::string live = ".greeting.gif.part-" + std::to_string(getpid()) + "-d4e5f6";
    testsupport::WriteFile(folder + "/" + stale, std::vector<std::uint8_t>{'x'});
    testsupport::WriteFile(folder + "/" + live, std::vector<std::uint8_t>{'x'});
    const CommandResult result = Record(folder, {"greeting.gif", "--size", "40x30"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{live, "greeting.gif", "images"}));
}

// A failure of the libraries at any step, to the file's last bytes, ends
// with exit code 1 and OUT as it was; a file written is readable by all
// that the umask lets read it, as files made in the usual way are.
TEST(Recorder, AFailureAtAnyStepLeavesOutAsItWasAndAFileWrittenIsReadable)
{
    const std::string folder = PhotoFolder();
    long call = 1;
    for (;; ++call) {
        SCOPED_TRACE(call);
        testsupport::WriteFile(folder + "/still.png", std::vector<std::uint8_t>{'o', 'l', 'd'});
        desktop::Environment environment = NoDisplay;
        environment["GREETING_RECORD_FAIL_CALL"] = std::to_string(call);
        const CommandResult result = desktop::Run({GREETING_RECORDER, "still.png", "--size", "16x16"}, environment, folder);
        EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"images", "still.png"}));
        if (result.exitCode == 0)
            break;
        EXPECT_EQ(result.exitCode, 1) << result.errors;
        EXPECT_NE(result.errors.find("still.png: cannot write it: "), std::string::npos) << result.errors;
        EXPECT_EQ(ReadFileText(folder + "/still.png"), "old");
        ASSERT_LT(call, 100) << "no end to the calls that fail";
    }
    EXPECT_GT(call, 5) << "the calls checked, the last ones finishing the file";
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(folder + "/still.png").permissions()), 0666 & ~mask);
}

// What cannot be written is refused before a frame is rendered; a tick past
// whole turns costs nothing: the frame after 1000000 ticks is the one after
// 40, played in 40 ticks.
TEST(Recorder, ChecksComeFirstAndTicksPastWholeTurnsAreNotPlayed)
{
    const std::string folder = PhotoFolder();
    fs::create_directory(folder + "/album.gif");
    for (const std::string out : {"album.gif", "no-such-folder/greeting.gif"}) {
        SCOPED_TRACE(out);
        const std::string trace = TemporaryFolder() + "/trace";
        const CommandResult result = desktop::Run({GREETING_RECORDER, out}, RecordEnvironment(trace), folder);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.errors.find(out + ": cannot write it: "), std::string::npos) << result.errors;
        EXPECT_FALSE(fs::exists(trace)) << "the greeting started: " << ReadFileText(trace);
    }

    std::map<std::string, std::string> stills;
    for (const std::string at : {"40", "1000000"}) {
        const std::string trace = TemporaryFolder() + "/trace";
        const CommandResult result =
            desktop::Run({GREETING_RECORDER, "at" + at + ".png", "--at", at}, RecordEnvironment(trace), folder);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_NE(ReadFileText(trace).find("ticks 40\n"), std::string::npos) << ReadFileText(trace);
        EXPECT_NE(result.output.find("the frame after " + at + " ticks"), std::string::npos) << result.output;
        stills[at] = ReadFileText(folder + "/at" + at + ".png");
    }
    EXPECT_EQ(stills["40"], stills["1000000"]);
}

// Under an address-space limit (ulimit -v), a size that cannot fit is
// refused before the greeting is played, saying what it needs and what the
// limit leaves, and nothing is left behind; what fits under it is made.
// (Mesa's renderer, out of memory, dies of SIGSEGV half-way.)
TEST(Recorder, UnderAMemoryLimitASizeThatCannotFitIsRefusedFirst)
{
    const std::string folder = PhotoFolder();
    const auto underTwoGigabytes = [&](const std::vector<std::string>& arguments, const std::string& trace) {
        std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -v 2000000 && exec \"$0\" \"$@\"", GREETING_RECORDER};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return desktop::Run(argv, RecordEnvironment(trace), folder);
    };
    for (const std::string out : {"large.mp4", "large.gif", "large.png"}) {
        SCOPED_TRACE(out);
        const std::string trace = TemporaryFolder() + "/trace";
        const CommandResult result = underTwoGigabytes({out, "--size", "8192x8192"}, trace);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.errors.find(out + ": cannot write it: 8192 x 8192 needs about "), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find(" of memory, and this process may have 2.0 GB (ulimit -v)\n"), std::string::npos)
            << result.errors;
        EXPECT_EQ(ReadFileText(trace).find("ticks "), std::string::npos) << "the greeting was played: " << ReadFileText(trace);
        EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"images"}));
    }
    const std::string trace = TemporaryFolder() + "/trace";
    const CommandResult small = underTwoGigabytes({"small.mp4", "--size", "64x48"}, trace);
    EXPECT_EQ(small.exitCode, 0) << small.errors;
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"images", "small.mp4"}));
}

// Run where there is no images/, it records the pictures the menu entry
// shows: the user's greeting folder; a refused picture is named.
TEST(Recorder, WithoutImagesHereItRecordsTheUsersGreetingFolder)
{
    const std::string data = TemporaryFolder();
    fs::create_directories(data + "/greeting");
    fs::rename(PhotoFolder() + "/images", data + "/greeting/images");
    const std::string here = TemporaryFolder();
    desktop::Environment environment = NoDisplay;
    environment["XDG_DATA_HOME"] = data;
    const CommandResult result = desktop::Run({GREETING_RECORDER, "greeting.png"}, environment, here);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(FilesIn(here), std::vector<std::string>{"greeting.png"}) << "written where it was asked for";

    // A picture cut inside its header: the reader's own words ("Stream read
    // error."), after the file's name.
    const std::string cut = ReadFileText(data + "/greeting/images/2.bmp");
    testsupport::WriteFile(data + "/greeting/images/2.bmp", std::string_view(cut).substr(0, 20));
    const CommandResult refused = desktop::Run({GREETING_RECORDER, "again.png"}, environment, here);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errors.starts_with("images/2.bmp: ")) << refused.errors;
}

// Whatever cannot be done is a usage error: one line of why, one of usage,
// exit code 2, nothing written.
TEST(Recorder, AnUnknownKindOrABadOptionIsAUsageError)
{
    const std::string folder = PhotoFolder();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"greeting.avi"},
        {"greeting"},
        {".gif"},
        {"a.gif", "b.gif"},
        {"a.gif", "--size"},
        {"a.gif", "--size", "380"},
        {"a.gif", "--size", "0x324"},
        {"a.gif", "--size", "380x-1"},
        {"a.gif", "--size", "99999x324"},
        {"a.mp4", "--size", "381x324"},
        {"a.webm", "--size", "380x323"},
        {"a.gif", "--turns", "0"},
        {"a.gif", "--turns", "two"},
        {"a.gif", "--turns", "2x"},
        {"a.png", "--at", "5abc"},
        {"a.gif", "--card", "1200x630"},
        {"a.png", "--card", "1200x630", "--size", "100x100"},
        {"a.png", "--turns", "2"},
        {"a.png", "--at", "-1"},
        {"a.gif", "--colour"},
    };
    for (const auto& arguments : cases) {
        std::string line;
        for (const auto& argument : arguments)
            line += argument + " ";
        SCOPED_TRACE(line);
        const CommandResult result = Record(folder, arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.errors.find("usage: greeting-record OUT"), std::string::npos) << result.errors;
        EXPECT_LE(std::count(result.errors.begin(), result.errors.end(), '\n'), 2) << result.errors;
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"images"});
    }
}

// Several turns are several loops of the same turn; a file that was there
// is replaced whole.
TEST(Recorder, TurnsRepeatTheTurnAndReplaceAnEarlierFile)
{
    const std::string folder = PhotoFolder();
    testsupport::WriteFile(folder + "/greeting.gif", std::vector<std::uint8_t>{'o', 'l', 'd'});
    const CommandResult result = Record(folder, {"greeting.gif", "--turns", "2", "--size", "120x100"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const Decoded decoded = DecodeWithFFmpeg(folder + "/greeting.gif");
    ASSERT_EQ(decoded.frames.size(), 240u);
    EXPECT_NEAR(decoded.seconds, 12.0, 1e-6);
    // Each frame has a palette of its own, made on from the frame before's:
    // the second turn's frames are the first's within what a palette keeps.
    for (const int tick : {0, 30, 61}) {
        const double again = Psnr(decoded.frames[tick], decoded.frames[tick + 120]);
        EXPECT_GE(again, 34) << tick;
        EXPECT_GT(again, Psnr(decoded.frames[tick], decoded.frames[tick + 121]) + 3) << tick << ": not the frame after";
    }
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"greeting.gif", "images"}));
}

// Stopped while it records (Ctrl-C, a logout), it leaves OUT as it was and
// nothing beside it.
TEST(Recorder, StoppedWhileRecordingItLeavesOutAsItWas)
{
    const std::string folder = PhotoFolder();
    testsupport::WriteFile(folder + "/greeting.webm", std::vector<std::uint8_t>{'o', 'l', 'd'});
    const auto writing = [&] {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(".greeting.webm.part-") && fs::file_size(entry.path()) > 0)
                return true;
        return false;
    };
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        desktop::Process recorder({GREETING_RECORDER, "greeting.webm", "--turns", "100"}, NoDisplay, folder);
        ASSERT_TRUE(desktop::Eventually(writing, std::chrono::seconds(60)));
        kill(recorder.Pid(), signal);
        EXPECT_EQ(recorder.Wait(std::chrono::seconds(60)), 128 + signal);
        EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"greeting.webm", "images"}));
        EXPECT_EQ(ReadFileText(folder + "/greeting.webm"), "old");
    }
}

// What a program writes to a terminal, read until it ends (or 120 s).
CommandResult RunOnATerminal(const std::string& folder, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (chdir(folder.c_str()) == 0)
            execv(argv[0], argv.data());
        _exit(127);
    }
    CommandResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready = {terminal, POLLIN, 0};
        if (poll(&ready, 1, 1000) <= 0)
            continue;
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            break; // the program has ended and closed the terminal
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0)
        kill(pid, SIGKILL), waitpid(pid, &status, 0);
    close(terminal);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// On a terminal a progress line counts the frames, and is wiped before the
// result.
TEST(Recorder, OnATerminalAProgressLineCountsTheFramesAndMakesWayForTheResult)
{
    const std::string folder = PhotoFolder();
    const CommandResult result = RunOnATerminal(folder, {GREETING_RECORDER, "greeting.mp4", "--size", "120x100"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("frames: 1 of 120 rendered"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("frames: 120 of 120 rendered"), std::string::npos);
    const auto wiped = result.output.rfind("\r\033[K");
    ASSERT_NE(wiped, std::string::npos);
    EXPECT_TRUE(result.output.substr(wiped + 4).starts_with("greeting.mp4: 120 x 100, 120 frames, 6.0 s"))
        << result.output.substr(wiped + 4);
}

} // namespace
