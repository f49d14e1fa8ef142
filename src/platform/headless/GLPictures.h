#pragma once
// The pictures the program uploads, each kept in a texture of its own.
//
// The program uploads each of its pictures again at every frame, into the
// one texture GL 1.1 has by default. Mesa's software GL converts every
// upload into its own texels, and with photos that is most of a
// recording's time. So this layer's glTexImage2D, in front of the
// system's, keeps each picture it is given in a texture of its own, with a
// copy of its bytes, and given the same bytes from the same place again it
// binds that texture instead of uploading them: what is drawn is the same.
// A picture changed in place, or any upload it does not keep, is uploaded
// as before. The program's texture settings (glTexParameter) are copied to
// each new texture, and a change of them forgets the kept ones.
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <compare>
#include <vector>

namespace headless {

class TPictureTextures {
public:
    // The copies kept, at most: six pictures of 1920 x 1080.
    static constexpr std::size_t BytesLimit = std::size_t{48} << 20;

    // Draws with this picture from now on, as glTexImage2D would.
    void Upload(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                GLenum format, GLenum type, const void* pixels);
    // The program's texture settings changed: deletes the kept textures
    // and binds the program's own again. The context must be current.
    void Forget();

private:
    struct TKey {
        const void* pixels;
        GLsizei width, height;
        GLint internalFormat, alignment;
        GLenum format;
        auto operator<=>(const TKey&) const = default;
    };
    struct TPicture {
        GLuint texture = 0;
        std::vector<std::uint8_t> bytes;
    };
    std::map<TKey, TPicture> pictures;
    std::size_t bytesKept = 0;
};

// The current context's, or none when no context is current.
TPictureTextures* CurrentPictureTextures();

} // namespace headless
