// The maker page's WebAssembly: a photo, decoded by the browser, made into
// one face's picture by the same rule as greeting-pictures (face_picture.h),
// and written as the 24-bit BMP the greeting reads.
#include "bmp_writer.h"
#include "face_picture.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <exception>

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
