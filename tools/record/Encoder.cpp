#include "Encoder.h"

#include "gif/GifWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace record {

namespace {

// The video encoders hold frames they look ahead to (x264 40, VP9 25) and
// one more for each thread: at large sizes as many as fit in this budget,
// so that an 8192 x 8192 video takes a few GB, not tens. What an encoder
// keeps of a frame it holds: its 4:2:0 planes and, for x264, the planes it
// searches in, about nine bytes a pixel.
constexpr double LookAheadBudgetBytes = 2.0 * (1 << 30);
constexpr double HeldFrameBytesPerPixel = 9.0;
constexpr int MostLookAhead = 40;

int LookAheadFrames(const TMovie& movie)
{
    const double frameBytes = HeldFrameBytesPerPixel * movie.Width * movie.Height;
    return static_cast<int>(std::clamp(LookAheadBudgetBytes / frameBytes, 2.0, double(MostLookAhead)));
}

// What each kind is made of: the container, the codec, the pixels the
// codec takes, and the settings both get. The GIF is our own writer's.
struct TRecipe {
    const char* Extension;
    const char* Muxer;
    const char* Codec;
    AVPixelFormat Pixels;
    // codec options, then muxer options, as "key=value:key=value"
    const char* CodecOptions;
    const char* MuxerOptions;
};

// The video encoders (x264, VP9, on 4:2:0 pixels) hold the frames they look
// ahead to; the others none.
bool LooksAhead(const TRecipe& recipe) { return recipe.Pixels == AV_PIX_FMT_YUV420P; }

const TRecipe& RecipeOf(TKind kind)
{
    static const TRecipe recipes[] = {
        // A palette of its own for each frame, loop for ever (gif/GifWriter.h).
        {".gif", nullptr, nullptr, AV_PIX_FMT_RGB24, "", ""},
        // H.264 in yuv420p, the index at the front: plays while it loads.
        {".mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, "crf=20:profile=high", "movflags=+faststart"},
        {".webm", "webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, "crf=32:b=0:row-mt=1:deadline=good:cpu-used=4", ""},
        // libwebp turns RGB into its own YUV; the animation loops for ever.
        {".webp", "webp", "libwebp_anim", AV_PIX_FMT_RGB32, "quality=80", "loop=0"},
        // One still, every pixel as it was drawn.
        {".png", "image2", "png", AV_PIX_FMT_RGB24, "", "update=1"},
    };
    return recipes[static_cast<int>(kind)];
}

constexpr TKind Kinds[] = {TKind::Gif, TKind::Mp4, TKind::Webm, TKind::Webp, TKind::Png};

std::string Say(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The test seam: the n-th call checked from now on fails.
long callsChecked = 0, failingCall = 0;
bool FailsForTesting() { return failingCall > 0 && ++callsChecked == failingCall; }

int Check(int code, const std::string& what)
{
    if (code >= 0 && FailsForTesting())
        code = AVERROR(EIO);
    if (code < 0)
        throw TEncodeFailure(what + ": " + Say(code));
    return code;
}

// What the libraries made, owned from the moment it is made, so that a
// failure anywhere after frees it.
template <typename T, void (*Free)(T**)>
struct TFreeByAddress {
    void operator()(T* made) const { Free(&made); }
};
using TCodecContext = std::unique_ptr<AVCodecContext, TFreeByAddress<AVCodecContext, avcodec_free_context>>;
using TPacket = std::unique_ptr<AVPacket, TFreeByAddress<AVPacket, av_packet_free>>;
using TFrame = std::unique_ptr<AVFrame, TFreeByAddress<AVFrame, av_frame_free>>;
using TDictionary = std::unique_ptr<AVDictionary, TFreeByAddress<AVDictionary, av_dict_free>>;
struct TFreeScaler {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using TScaler = std::unique_ptr<SwsContext, TFreeScaler>;
// The container, with the file it opened (unless its muxer opens its own).
struct TCloseFormat {
    void operator()(AVFormatContext* format) const
    {
        if (format->pb && !(format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&format->pb);
        avformat_free_context(format);
    }
};
using TFormat = std::unique_ptr<AVFormatContext, TCloseFormat>;
struct TCloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

template <typename TOwner>
TOwner Made(TOwner made, const std::string& what)
{
    if (!made || FailsForTesting())
        throw TEncodeFailure(what + ": " + Say(AVERROR(ENOMEM)));
    return made;
}

TDictionary OptionsOf(const char* text)
{
    AVDictionary* options = nullptr;
    const int parsed = *text ? av_dict_parse_string(&options, text, "=", ":", 0) : 0;
    TDictionary owned(options);
    Check(parsed, "the settings");
    return owned;
}

} // namespace

void FailLibraryCallForTesting(long n)
{
    callsChecked = 0;
    failingCall = n;
}

std::optional<TKind> KindOf(const std::string& fileName)
{
    std::string lower = fileName;
    // Taken as unsigned char because tolower is undefined for negative values, which the bytes of
    // a UTF-8 name can be as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const TKind kind : Kinds) {
        const std::string extension = RecipeOf(kind).Extension;
        // The name must be longer than the extension: "A.GIF" is lowered and matches, but a bare
        // ".gif" has no kind.
        if (lower.size() > extension.size() && lower.ends_with(extension))
            return kind;
    }
    return std::nullopt;
}

void QuietenLibraries() { av_log_set_level(AV_LOG_ERROR); }

bool IsAnimation(TKind kind) { return kind != TKind::Png; }
bool NeedsEvenSize(TKind kind) { return RecipeOf(kind).Pixels == AV_PIX_FMT_YUV420P; }

// Measured (VmPeak, 15 cores) from 380 x 324 to 8192 x 8192, and rounded
// up: the libraries and their threads' arenas about 0.7 GB, the
// rendering and the frames on their way to the encoder under 48 bytes a
// pixel; a video's encoder the frames it holds and a few more for its
// threads and B-frames, with what its threads keep of each, about twelve
// bytes a pixel.
std::uint64_t PeakBytes(const TMovie& movie)
{
    const double pixels = double(movie.Width) * movie.Height;
    double bytes = double(1 << 30) + 48.0 * pixels;
    if (LooksAhead(RecipeOf(movie.Kind)))
        bytes += 12.0 * pixels * (LookAheadFrames(movie) + 6);
    return static_cast<std::uint64_t>(bytes);
}

struct TEncoder::TState {
    TMovie movie;
    const TRecipe& recipe;
    // Our GIF: its file and its writer.
    std::unique_ptr<std::FILE, TCloseFile> gifFile;
    std::unique_ptr<gifwriter::TGifWriter> gif;
    // The libraries' kinds. Members are freed in the reverse order.
    TCodecContext codec;
    TFormat format;
    AVStream* stream = nullptr; // the container's
    TPacket packet;
    TFrame input;     // the caller's RGB, not copied
    TFrame converted; // in the codec's pixels
    TScaler scaler;
    long added = 0, encoded = 0;
    bool finished = false;

    TState(const TMovie& movie, const std::string& path) : movie(movie), recipe(RecipeOf(movie.Kind))
    {
        if (movie.Kind == TKind::Gif) {
            OpenGif(path);
            return;
        }
        OpenCodec();
        OpenFile(path);
        input = Made(TFrame(av_frame_alloc()), "a frame");
        packet = Made(TPacket(av_packet_alloc()), "a packet");
        if (recipe.Pixels != AV_PIX_FMT_RGB24)
            MakeScaler();
    }

    void OpenGif(const std::string& path)
    {
        gifFile.reset(std::fopen(path.c_str(), "wb"));
        if (!gifFile)
            throw TEncodeFailure(path + ": " + std::strerror(errno));
        const int centiseconds = (movie.FrameMilliseconds + 5) / 10;
        gif = std::make_unique<gifwriter::TGifWriter>(movie.Width, movie.Height, centiseconds,
                                                      [this](std::span<const std::uint8_t> bytes) {
                                                          if (std::fwrite(bytes.data(), 1, bytes.size(), gifFile.get()) != bytes.size())
                                                              throw TEncodeFailure(std::string("writing the file: ") + std::strerror(errno));
                                                      });
    }

    // Each frame's time in the codec's clock: milliseconds, except for the
    // videos, whose clock ticks once a frame (their frame rate exactly).
    bool FrameClock() const { return recipe.Pixels == AV_PIX_FMT_YUV420P; }
    std::int64_t FrameDuration() const { return FrameClock() ? 1 : movie.FrameMilliseconds; }

    void OpenCodec()
    {
        const AVCodec* found = avcodec_find_encoder_by_name(recipe.Codec);
        if (!found)
            throw TEncodeFailure(std::string("this FFmpeg has no ") + recipe.Codec + " encoder");
        codec = Made(TCodecContext(avcodec_alloc_context3(found)), "the encoder");
        codec->width = movie.Width;
        codec->height = movie.Height;
        codec->pix_fmt = recipe.Pixels;
        codec->sample_aspect_ratio = {1, 1};
        codec->time_base = FrameClock() ? AVRational{movie.FrameMilliseconds, 1000} : AVRational{1, 1000};
        codec->framerate = {1000, movie.FrameMilliseconds};
        if (recipe.Pixels == AV_PIX_FMT_YUV420P) {
            // BT.709 as the videos say they are, in the range players expect.
            codec->colorspace = AVCOL_SPC_BT709;
            codec->color_primaries = AVCOL_PRI_BT709;
            codec->color_trc = AVCOL_TRC_BT709;
            codec->color_range = AVCOL_RANGE_MPEG;
        }
    }

    void OpenFile(const std::string& path)
    {
        AVFormatContext* made = nullptr;
        const int allocated = avformat_alloc_output_context2(&made, nullptr, recipe.Muxer, path.c_str());
        format.reset(made);
        Check(allocated, "the container");
        if (!format)
            throw TEncodeFailure("the container: " + Say(AVERROR(ENOMEM)));
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        TDictionary codecOptions = OptionsOf(recipe.CodecOptions);
        LimitLookAhead(codecOptions);
        AVDictionary* options = codecOptions.release();
        const int opened = avcodec_open2(codec.get(), codec->codec, &options);
        codecOptions.reset(options);
        Check(opened, std::string("the ") + recipe.Codec + " encoder");

        stream = avformat_new_stream(format.get(), nullptr); // the container owns it
        if (!stream || FailsForTesting())
            throw TEncodeFailure("the stream: " + Say(AVERROR(ENOMEM)));
        stream->time_base = codec->time_base;
        stream->avg_frame_rate = stream->r_frame_rate = codec->framerate;
        Check(avcodec_parameters_from_context(stream->codecpar, codec.get()), "the stream");
        // A muxer that writes its own files (the still's) opens them itself.
        if (!(format->oformat->flags & AVFMT_NOFILE))
            Check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), path);
        TDictionary muxerOptions = OptionsOf(recipe.MuxerOptions);
        options = muxerOptions.release();
        const int written = avformat_write_header(format.get(), &options);
        muxerOptions.reset(options);
        Check(written, "the file's header");
    }

    void LimitLookAhead(TDictionary& options) const
    {
        if (!LooksAhead(recipe))
            return;
        const int frames = LookAheadFrames(movie);
        if (frames >= MostLookAhead)
            return;
        AVDictionary* raw = options.release();
        const std::string limit = std::to_string(frames);
        if (std::string(recipe.Codec) == "libx264")
            av_dict_set(&raw, "x264-params", ("rc-lookahead=" + limit + ":threads=2:lookahead-threads=1").c_str(), 0);
        else
            av_dict_set(&raw, "lag-in-frames", limit.c_str(), 0);
        options.reset(raw);
    }

    void MakeScaler()
    {
        const AVPixelFormat to = recipe.Pixels;
        scaler = Made(TScaler(sws_getContext(movie.Width, movie.Height, AV_PIX_FMT_RGB24, movie.Width, movie.Height, to,
                                             SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr)),
                      "the colour conversion");
        if (to == AV_PIX_FMT_YUV420P)
            sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0,
                                     0, 1 << 16, 1 << 16);
        converted = Made(TFrame(av_frame_alloc()), "a frame");
        converted->format = to;
        converted->width = movie.Width;
        converted->height = movie.Height;
        Check(av_frame_get_buffer(converted.get(), 0), "a frame");
    }

    void Add(const std::uint8_t* rgb)
    {
        ++added;
        if (gif) {
            gif->Add(rgb, 3);
            ++encoded;
            return;
        }
        av_frame_unref(input.get());
        input->format = AV_PIX_FMT_RGB24;
        input->width = movie.Width;
        input->height = movie.Height;
        input->pts = (added - 1) * FrameDuration();
        av_image_fill_arrays(input->data, input->linesize, rgb, AV_PIX_FMT_RGB24, movie.Width, movie.Height, 1);
        if (scaler) {
            Check(av_frame_make_writable(converted.get()), "a frame");
            sws_scale(scaler.get(), input->data, input->linesize, 0, movie.Height, converted->data, converted->linesize);
            converted->pts = input->pts;
            Encode(converted.get());
        } else {
            Encode(input.get());
        }
    }

    // Sends a frame (none: the end) and writes every packet that is ready.
    void Encode(const AVFrame* frame)
    {
        Check(avcodec_send_frame(codec.get(), frame), std::string("the ") + recipe.Codec + " encoder");
        if (frame)
            ++encoded;
        for (;;) {
            const int got = avcodec_receive_packet(codec.get(), packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            Check(got, std::string("the ") + recipe.Codec + " encoder");
            if (packet->duration == 0)
                packet->duration = FrameDuration();
            packet->stream_index = stream->index;
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            Check(av_interleaved_write_frame(format.get(), packet.get()), "writing the file");
        }
    }

    void Finish()
    {
        if (gif) {
            gif->Finish();
            std::FILE* file = gifFile.release();
            const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
            const int error = errno;
            if (std::fclose(file) != 0 || !flushed)
                throw TEncodeFailure(std::string("writing the file: ") + std::strerror(flushed ? errno : error));
            finished = true;
            return;
        }
        Encode(nullptr);
        Check(av_write_trailer(format.get()), "writing the file");
        if (!(format->oformat->flags & AVFMT_NOFILE))
            Check(avio_closep(&format->pb), "writing the file");
        finished = true;
    }
};

TEncoder::TEncoder(const TMovie& movie, const std::string& path) : state(std::make_unique<TState>(movie, path)) {}
TEncoder::~TEncoder() = default;

void TEncoder::Add(const std::uint8_t* rgb)
{
    if (state->finished)
        throw TEncodeFailure("a frame after the end");
    state->Add(rgb);
}

void TEncoder::Finish()
{
    // A second call does nothing once the first has succeeded.
    if (!state->finished)
        state->Finish();
}

long TEncoder::Added() const { return state->added; }
long TEncoder::Encoded() const { return state->encoded; }

} // namespace record
