// libFuzzer target: any bytes given to the reader either decode to a picture
// of the announced size or fail with one of the reader's own errors.
#include "bmp/BmpReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const bmp::Picture picture = bmp::Decode({data, size});
        if (picture.Rgb.size() != static_cast<std::size_t>(picture.Width) * picture.Height * 3)
            std::abort();
    } catch (const bmp::Error&) {
    }
    return 0;
}
