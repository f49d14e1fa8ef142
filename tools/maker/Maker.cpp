// The maker page's WebAssembly: a photo, decoded by the browser, made into
// one face's picture by the same rule as greeting-pictures (face_picture.h),
// and written as the 24-bit BMP the greeting reads; and the frames of a GIF
// given their palettes (gif/Palette.h), in the encoder's worker.
#include "bmp_writer.h"
#include "face_picture.h"
#include "gif/Palette.h"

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
std::unique_ptr<gifpalette::TPaletteMaker> paletteMaker;
}

// A new animation: its first frame's palette is made afresh.
extern "C" EMSCRIPTEN_KEEPALIVE void StartAnimation() { paletteMaker = std::make_unique<gifpalette::TPaletteMaker>(); }

// The frame (RGBA, rows from the top) indexed: 256 RGB palette entries,
// then one index a pixel; valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* IndexFrame(const std::uint8_t* rgba, int width, int height)
{
    static std::vector<std::uint8_t> out;
    if (!paletteMaker)
        StartAnimation();
    const auto& frame = paletteMaker->Index(rgba, width, height);
    out.resize(gifpalette::Colours * 3 + frame.Indices.size());
    for (int i = 0; i < gifpalette::Colours; ++i) {
        out[i * 3] = frame.Palette[i].R;
        out[i * 3 + 1] = frame.Palette[i].G;
        out[i * 3 + 2] = frame.Palette[i].B;
    }
    std::memcpy(out.data() + gifpalette::Colours * 3, frame.Indices.data(), frame.Indices.size());
    return out.data();
}
