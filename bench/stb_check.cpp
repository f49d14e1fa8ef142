// stb_image as a whole-process anchor for greeting-check: reads each BMP
// file given into packed RGB and prints "FILE: W x H".
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    int exitCode = 0;
    for (int i = 1; i < argc; ++i) {
        int width = 0, height = 0, channels = 0;
        unsigned char* rgb = stbi_load(argv[i], &width, &height, &channels, 3);
        if (!rgb) {
            std::printf("%s: %s\n", argv[i], stbi_failure_reason());
            exitCode = 1;
            continue;
        }
        std::printf("%s: %d x %d\n", argv[i], width, height);
        stbi_image_free(rgb);
    }
    return exitCode;
}
