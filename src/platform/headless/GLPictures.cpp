// The layer's own glTexImage2D and glTexParameter, in front of the
// system's (GLPictures.h says why). Defined in the program, they take the
// program's calls; the system's are found after it.
#include "GLPictures.h"

#include <dlfcn.h>

#include <array>
#include <cstring>

namespace {

template <typename Function>
Function* SystemFunction(const char* name)
{
    // RTLD_NEXT searches only the objects after this one; a plain lookup by name could find the
    // functions defined below, which would then call themselves without end.
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

using TexImage2D = void(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
using TexParameteri = void(GLenum, GLenum, GLint);
using TexParameterf = void(GLenum, GLenum, GLfloat);

TexImage2D* const SystemTexImage2D = SystemFunction<TexImage2D>("glTexImage2D");
TexParameteri* const SystemTexParameteri = SystemFunction<TexParameteri>("glTexParameteri");
TexParameterf* const SystemTexParameterf = SystemFunction<TexParameterf>("glTexParameterf");

GLint Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The bytes an upload reads: rows of whole pixels, each row padded to the
// unpack alignment but the last.
std::size_t BytesRead(GLsizei width, GLsizei height, int channels, GLint alignment)
{
    const std::size_t row = static_cast<std::size_t>(width) * channels;
    const std::size_t stride = (row + alignment - 1) / alignment * alignment;
    // The last row counts without its padding, which the caller's buffer need not hold. For 3 x 2
    // RGB pixels at alignment 4, a row is 9 bytes and the stride 12, so 12 + 9 = 21 bytes are
    // read. Height must be at least 1.
    return stride * (height - 1) + row;
}

// A new texture set as the program's own is (texture 0), bound.
GLuint TextureSetAsTheProgramsOwn()
{
    // Texture 0 has to be bound for the queries below to read its settings, as a kept texture may
    // be bound at this point.
    glBindTexture(GL_TEXTURE_2D, 0);
    std::array<GLint, 4> filtersAndWraps{};
    constexpr std::array<GLenum, 4> names = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                             GL_TEXTURE_WRAP_T};
    for (std::size_t i = 0; i < names.size(); ++i)
        glGetTexParameteriv(GL_TEXTURE_2D, names[i], &filtersAndWraps[i]);
    GLfloat border[4] = {}, priority = 1;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, &priority);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Set through the system's function: this layer's own glTexParameteri would call Forget and
    // delete the kept textures in the middle of an upload.
    for (std::size_t i = 0; i < names.size(); ++i)
        SystemTexParameteri(GL_TEXTURE_2D, names[i], filtersAndWraps[i]);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    SystemTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, priority);
    return texture;
}

} // namespace

// Leaves bound a texture that holds the given picture. An unchanged picture is only bound again, a
// new or changed one is uploaded into its kept texture, and whatever cannot be kept goes into
// texture 0.
void headless::TPictureTextures::Upload(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                        GLsizei height, GLint border, GLenum format, GLenum type,
                                        const void* pixels)
{
    const auto uploadIntoTheProgramsOwn = [&] {
        // An earlier upload may have left a kept texture bound, and this picture would overwrite
        // it while its stored bytes still described the old one.
        glBindTexture(GL_TEXTURE_2D, 0);
        SystemTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
    };
    // Kept: whole pictures of bytes, RGB or RGBA, rows one after another.
    const bool keepable = target == GL_TEXTURE_2D && level == 0 && border == 0 && pixels && width > 0 &&
                          height > 0 && type == GL_UNSIGNED_BYTE && (format == GL_RGB || format == GL_RGBA) &&
                          Integer(GL_UNPACK_ROW_LENGTH) == 0 && Integer(GL_UNPACK_SKIP_ROWS) == 0 &&
                          Integer(GL_UNPACK_SKIP_PIXELS) == 0;
    // These conditions also guard what follows: BytesRead needs a positive size and 3 or 4
    // one-byte channels, and the comparison reads straight from the pixels pointer, with no
    // skipped rows or pixels.
    if (!keepable) {
        uploadIntoTheProgramsOwn();
        return;
    }
    const GLint alignment = Integer(GL_UNPACK_ALIGNMENT);
    const std::size_t size = BytesRead(width, height, format == GL_RGBA ? 4 : 3, alignment);
    const TKey key{pixels, width, height, internalFormat, alignment, format};
    auto found = pictures.find(key);
    // The key holds the address of the pixels, not their content, so a buffer refilled in place
    // finds the same entry. The bytes decide whether the texture still matches.
    if (found != pictures.end() && std::memcmp(found->second.bytes.data(), pixels, size) == 0) {
        glBindTexture(GL_TEXTURE_2D, found->second.texture);
        return;
    }
    if (found == pictures.end()) {
        // Only a new key is charged against the limit. The size follows from the key's width,
        // height, format and alignment, so a changed picture under a known key takes no more room
        // than before.
        if (bytesKept + size > BytesLimit) {
            uploadIntoTheProgramsOwn();
            return;
        }
        found = pictures.emplace(key, TPicture{TextureSetAsTheProgramsOwn(), {}}).first;
        bytesKept += size;
    }
    // Needed when a known picture has changed: its texture is not bound yet, and the upload
    // replaces its content in place.
    glBindTexture(GL_TEXTURE_2D, found->second.texture);
    SystemTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
    const auto* bytes = static_cast<const std::uint8_t*>(pixels);
    // A copy, because the program may change or free its buffer after the call, and the next
    // upload compares against what was sent.
    found->second.bytes.assign(bytes, bytes + size);
}

// Needs the context that owns the textures to be current. Later uploads build the kept textures
// afresh, with the settings texture 0 has by then.
void headless::TPictureTextures::Forget()
{
    for (const auto& [key, picture] : pictures)
        glDeleteTextures(1, &picture.texture);
    pictures.clear();
    bytesKept = 0;
    // The caller's next setting must land on the program's own texture, not on a kept one.
    glBindTexture(GL_TEXTURE_2D, 0);
}

extern "C" {

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels)
{
    // With no picture textures current, the call goes to the system unchanged.
    if (headless::TPictureTextures* kept = headless::CurrentPictureTextures())
        kept->Upload(target, level, internalFormat, width, height, border, format, type, pixels);
    else
        SystemTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

// The program sets its own texture's settings, which the kept textures
// copied when they were made.
void glTexParameteri(GLenum target, GLenum name, GLint value)
{
    // Comes before the system's call because Forget also binds texture 0, which is the texture the
    // new value is meant for.
    if (headless::TPictureTextures* kept = headless::CurrentPictureTextures())
        kept->Forget();
    SystemTexParameteri(target, name, value);
}

void glTexParameterf(GLenum target, GLenum name, GLfloat value)
{
    // The same order as in glTexParameteri, for the same reason.
    if (headless::TPictureTextures* kept = headless::CurrentPictureTextures())
        kept->Forget();
    SystemTexParameterf(target, name, value);
}

} // extern "C"
