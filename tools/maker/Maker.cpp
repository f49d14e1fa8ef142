// The maker page's WebAssembly: a photo, decoded by the browser, made into
// one face's picture by the same rule as greeting-pictures (face_picture.h),
// and written as the 24-bit BMP the greeting reads; and GIFs written a
// frame at a time (gif/GifWriter.h), in the encoder's worker.
#include "bmp_writer.h"
#include "face_picture.h"
#include "gif/GifWriter.h"
#include "preview_card.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <exception>
#include <memory>

// `rgba`: width x height pixels, straight alpha, rows from the top. Returns
// the BMP file's bytes (the caller frees them) and their number in
// `length`; null when it cannot be made.
extern "C" EMSCRIPTEN_KEEPALIVE std::uint8_t* MakeFacePicture(const std::uint8_t* rgba, int width, int height, int face,
                                                              int size, int* length)
{
    try {
        const auto rgb = facepicture::FromPhoto({width, height, rgba}, face, size);
        const auto file = bmpwriter::Encode(size, size, rgb, bmpwriter::Variant::Rgb24);
        auto* bytes = static_cast<std::uint8_t*>(std::malloc(file.size()));
        if (!bytes)
            return nullptr;
        std::memcpy(bytes, file.data(), file.size());
        *length = static_cast<int>(file.size());
        return bytes;
    } catch (const std::exception&) {
        return nullptr;
    }
}

namespace {
std::unique_ptr<gifwriter::TGifWriter> gif;
std::vector<std::uint8_t> gifBytes; // made and not yet taken
} // namespace

// A GIF of width x height frames, each shown for `delayCentiseconds`,
// looping for ever.
extern "C" EMSCRIPTEN_KEEPALIVE void GifStart(int width, int height, int delayCentiseconds)
{
    gifBytes.clear();
    gif = std::make_unique<gifwriter::TGifWriter>(width, height, delayCentiseconds, [](std::span<const std::uint8_t> bytes) {
        gifBytes.insert(gifBytes.end(), bytes.begin(), bytes.end());
    });
}

// One frame: RGBA, rows from the top.
extern "C" EMSCRIPTEN_KEEPALIVE void GifAdd(const std::uint8_t* rgba) { gif->Add(rgba, 4); }

extern "C" EMSCRIPTEN_KEEPALIVE void GifFinish()
{
    gif->Finish();
    gif.reset();
}

// The bytes made since they were last taken: where they are, how many;
// GifTake says they have been copied out.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* GifBytes() { return gifBytes.data(); }
extern "C" EMSCRIPTEN_KEEPALIVE int GifTake()
{
    const int count = static_cast<int>(gifBytes.size());
    gifBytes.clear();
    return count;
}

// The link preview's card (preview_card.h): the ticks before its frame, the
// square frame's side for a card `height` high, and the card made of the
// frame (RGBA), RGB, valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE int PreviewTick() { return previewcard::Tick; }
extern "C" EMSCRIPTEN_KEEPALIVE int PreviewSide(int height) { return previewcard::SideFor(height); }
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* ComposeCard(const std::uint8_t* rgba, int side, int width, int height)
{
    static std::vector<std::uint8_t> card;
    card = previewcard::Compose(rgba, 4, side, width, height);
    return card.data();
}
