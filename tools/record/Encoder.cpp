/*
 * Turns RGB frames into one media file through FFmpeg, with a table of recipes choosing the
 * container, codec, pixel format and options. Construction opens the codec, then the file and its
 * header, then the conversion the recipe's pixels call for: a palette filter graph, a scaler, or
 * none. Each added frame is wrapped, converted if needed and sent to the codec, and the packets
 * that are ready go on to the muxer. Finishing drains the filters, then the codec, then writes the
 * trailer, in that order because each stage may still hold frames for the next.
 */
#include "Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>

namespace record {

namespace {

// What each kind is made of: the container, the codec, the pixels the
// codec takes, and the settings both get.
struct TRecipe {
    const char* Extension;
    const char* Muxer;
    const char* Codec;
    AVPixelFormat Pixels;
    // codec options, then muxer options, as "key=value:key=value"
    const char* CodecOptions;
    const char* MuxerOptions;
};

// The enum's value is the index, so the rows must stay in TKind's order: Mp4 is 1 and takes the
// second row. The table is static, so the returned reference stays good for the whole run.
const TRecipe& RecipeOf(TKind kind)
{
    static const TRecipe recipes[] = {
        // The palette is made from every frame's colours and applied with
        // dithering (filters below); loop 0 is "for ever".
        {".gif", "gif", "gif", AV_PIX_FMT_PAL8, "", "loop=0"},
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

// FFmpeg's errors are negative; zero and positive results pass through unchanged.
int Check(int code, const std::string& what)
{
    if (code < 0)
        throw TEncodeFailure(what + ": " + Say(code));
    return code;
}

// A null pointer brings no error code with it, so it is reported as ENOMEM whatever the cause.
template <typename T>
T* Made(T* made, const std::string& what)
{
    if (!made)
        throw TEncodeFailure(what + ": " + Say(AVERROR(ENOMEM)));
    return made;
}

// The caller owns the dictionary and frees it after the opening call, which takes out the entries
// it used and leaves the rest.
AVDictionary* OptionsOf(const char* text)
{
    AVDictionary* options = nullptr;
    if (*text)
        Check(av_dict_parse_string(&options, text, "=", ":", 0), "the settings");
    return options;
}

} // namespace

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

struct TEncoder::TState {
    // A copy, so the caller's TMovie need not outlive the encoder.
    TMovie movie;
    const TRecipe& recipe;
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* input = nullptr;     // the caller's RGB, not copied
    AVFrame* converted = nullptr; // in the codec's pixels
    AVFrame* filtered = nullptr;  // out of the palette filters
    SwsContext* scaler = nullptr;
    AVFilterGraph* graph = nullptr;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    long added = 0, encoded = 0;
    bool finished = false;

    TState(const TMovie& movie, const std::string& path) : movie(movie), recipe(RecipeOf(movie.Kind))
    {
        // The codec context comes first because OpenFile sets a flag on it, opens it and copies
        // its parameters into the stream.
        OpenCodec();
        OpenFile(path);
        input = Made(av_frame_alloc(), "a frame");
        packet = Made(av_packet_alloc(), "a packet");
        if (recipe.Pixels == AV_PIX_FMT_PAL8)
            MakePaletteFilters();
        else if (recipe.Pixels != AV_PIX_FMT_RGB24)
            MakeScaler();
    }

    ~TState()
    {
        // The file is still open here only if Finish did not get as far as closing it. It has to
        // be closed before the format context goes, since pb is reached through that. The free
        // functions accept null, so parts the recipe never made need no test; source and sink
        // belong to the graph and go with it.
        if (format && format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&codec);
        av_packet_free(&packet);
        av_frame_free(&input);
        av_frame_free(&converted);
        av_frame_free(&filtered);
        sws_freeContext(scaler);
        avfilter_graph_free(&graph);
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
        codec = Made(avcodec_alloc_context3(found), "the encoder");
        codec->width = movie.Width;
        codec->height = movie.Height;
        codec->pix_fmt = recipe.Pixels;
        codec->sample_aspect_ratio = {1, 1};
        // With 50 ms frames a video's tick is 50/1000 s, so its third frame has time 2; the other
        // kinds tick in 1/1000 s and give that frame time 100. Both mean 0.1 s.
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
        Check(avformat_alloc_output_context2(&format, nullptr, recipe.Muxer, path.c_str()), "the container");
        // Some containers, MP4 among them, keep the codec's headers once in the file's own header
        // instead of in the packets. The encoder has to know this before avcodec_open2, so the
        // container is made first.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* codecOptions = OptionsOf(recipe.CodecOptions);
        const int opened = avcodec_open2(codec, codec->codec, &codecOptions);
        av_dict_free(&codecOptions);
        // Checked only after the dictionary is freed, so that a throw does not leak it.
        Check(opened, std::string("the ") + recipe.Codec + " encoder");

        stream = Made(avformat_new_stream(format, nullptr), "the stream");
        // Only a wish: the muxer may settle on another time base while writing the header, which
        // is why Encode rescales every packet.
        stream->time_base = codec->time_base;
        stream->avg_frame_rate = stream->r_frame_rate = codec->framerate;
        // Must follow avcodec_open2, which fills in the codec's global headers that are copied
        // here.
        Check(avcodec_parameters_from_context(stream->codecpar, codec), "the stream");
        Check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), path);
        AVDictionary* muxerOptions = OptionsOf(recipe.MuxerOptions);
        const int written = avformat_write_header(format, &muxerOptions);
        av_dict_free(&muxerOptions);
        Check(written, "the file's header");
    }

    void MakeScaler()
    {
        const AVPixelFormat to = recipe.Pixels;
        scaler = Made(sws_getContext(movie.Width, movie.Height, AV_PIX_FMT_RGB24, movie.Width, movie.Height, to,
                                     SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr),
                      "the colour conversion");
        // Full-range RGB in (1), limited-range BT.709 out (0), to agree with the tags set in
        // OpenCodec; otherwise players would decode with a different matrix from the one used here
        // and the colours would shift. Brightness stays at 0, and 1 << 16 is 1.0 in 16.16 fixed
        // point for contrast and saturation.
        if (to == AV_PIX_FMT_YUV420P)
            sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0,
                                     0, 1 << 16, 1 << 16);
        converted = Made(av_frame_alloc(), "a frame");
        converted->format = to;
        converted->width = movie.Width;
        converted->height = movie.Height;
        // Sizes the buffer from the format, width and height, so those are set first.
        Check(av_frame_get_buffer(converted, 0), "a frame");
    }

    // rgb24 in, a palette made from every frame, each frame dithered onto it.
    void MakePaletteFilters()
    {
        graph = Made(avfilter_graph_alloc(), "the palette filters");
        const std::string arguments = "video_size=" + std::to_string(movie.Width) + "x" + std::to_string(movie.Height) +
                                      ":pix_fmt=" + std::to_string(AV_PIX_FMT_RGB24) + ":time_base=1/1000:pixel_aspect=1/1";
        Check(avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", arguments.c_str(), nullptr, graph),
              "the palette filters");
        Check(avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph),
              "the palette filters");
        const AVPixelFormat pixels[] = {AV_PIX_FMT_PAL8, AV_PIX_FMT_NONE};
        Check(av_opt_set_int_list(sink, "pix_fmts", pixels, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN), "the palette filters");

        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        // The lists are named from the outside: the source's output feeds the description's open
        // input, "in", and the sink's input takes its open output, "out".
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        // split gives each frame to both branches. palettegen lets its palette out only at the end
        // of the stream, and paletteuse holds the other copies until then.
        const int parsed = avfilter_graph_parse_ptr(
            graph, "split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=sierra2_4a", &inputs, &outputs,
            nullptr);
        // The parser leaves here whatever it did not link, so both lists are freed whether it
        // succeeded or not.
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        Check(parsed, "the palette filters");
        Check(avfilter_graph_config(graph, nullptr), "the palette filters");
        filtered = Made(av_frame_alloc(), "a frame");
    }

    void Add(const std::uint8_t* rgb)
    {
        av_frame_unref(input);
        input->format = AV_PIX_FMT_RGB24;
        input->width = movie.Width;
        input->height = movie.Height;
        input->pts = added * FrameDuration();
        // Only points into the caller's bytes. Alignment 1 means rows without padding: 100 pixels
        // make a linesize of 300.
        av_image_fill_arrays(input->data, input->linesize, rgb, AV_PIX_FMT_RGB24, movie.Width, movie.Height, 1);
        ++added;
        if (graph) {
            // Copied in: the palette is made only once every frame is there.
            Check(av_buffersrc_write_frame(source, input), "the palette filters");
            EncodeFiltered();
        } else if (scaler) {
            // The codec may still hold a reference to the last converted picture; in that case
            // this gives a new buffer, so that scaling does not draw over a frame waiting to be
            // encoded.
            Check(av_frame_make_writable(converted), "a frame");
            sws_scale(scaler, input->data, input->linesize, 0, movie.Height, converted->data, converted->linesize);
            converted->pts = input->pts;
            Encode(converted);
        } else {
            // The input has no reference-counted buffer, so the codec copies the pixels and rgb
            // need only last for this call.
            Encode(input);
        }
    }

    void EncodeFiltered()
    {
        for (;;) {
            const int got = av_buffersink_get_frame(sink, filtered);
            // EAGAIN means the graph wants more input, EOF that it is drained. The GIF's frames
            // come out here only after Finish has marked the end.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            Check(got, "the palette filters");
            Encode(filtered);
            av_frame_unref(filtered);
        }
    }

    // Sends a frame (none: the end) and writes every packet that is ready.
    void Encode(const AVFrame* frame)
    {
        Check(avcodec_send_frame(codec, frame), std::string("the ") + recipe.Codec + " encoder");
        // Counts frames the codec has accepted; their packets may come out later.
        if (frame)
            ++encoded;
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            Check(got, std::string("the ") + recipe.Codec + " encoder");
            // Filled in before the rescaling, which converts the duration along with the
            // timestamps. In a stream clock of 1/100 s, 50 ms becomes 5.
            if (packet->duration == 0)
                packet->duration = FrameDuration();
            packet->stream_index = stream->index;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            // Takes over the packet's data and leaves the packet blank for the next round.
            Check(av_interleaved_write_frame(format, packet), "writing the file");
        }
    }

    void Finish()
    {
        if (graph) {
            // A null frame marks the end of the stream, which makes palettegen produce its
            // palette.
            Check(av_buffersrc_add_frame(source, nullptr), "the palette filters");
            EncodeFiltered();
        }
        Encode(nullptr);
        Check(av_write_trailer(format), "writing the file");
        // Closing flushes the last buffered bytes, so a write error can still show here. It also
        // sets pb to null, which keeps the destructor from closing it again.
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
