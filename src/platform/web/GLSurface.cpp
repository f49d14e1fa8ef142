// The GL binding in a web page: one WebGL context on the canvas, through
// Emscripten's SDL path, the one its GL 1.1 emulation starts from.
#include "platform/Form.h"
#include "platform/GLSurface.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <emscripten.h>

struct TWindowSurface {
    TForm& form;
    TSurfaceFormat format;
};

struct TRenderContext {
    GLuint defaultTexture = 0;
};

namespace {

// GL 1.1 draws a face whose texture has no picture (0 x 0) in the current
// colour, white; WebGL samples such a texture as black. An empty upload is
// made a 1 x 1 white one, as GL 1.1 would show it.
EM_JS(void, DrawEmptyTexturesWhite, (), {
    const gl = GLctx;
    const texImage2D = gl.texImage2D.bind(gl);
    const white = new Uint8Array([255, 255, 255, 255]);
    gl.texImage2D = function(target, level, internalFormat, width, height, border, format, type, pixels) {
        if (arguments.length === 9 && (width === 0 || height === 0))
            return texImage2D(target, level, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, white);
        return texImage2D.apply(null, arguments);
    };
});

EM_JS(bool, HasWebGL, (), { return typeof GLctx !== "undefined" && !!GLctx; });

// From now on the GL calls do nothing (WithoutGL.js); the canvas shows the
// form's background colour.
EM_JS(void, TurnGLCallsOff, (), { Module.withoutGL = true; });

} // namespace

HWindowSurface GetWindowSurface(TForm& form)
{
    return new TWindowSurface{form, {}};
}

void ReleaseWindowSurface(TForm&, HWindowSurface surface)
{
    delete surface;
}

void SetSurfaceFormat(HWindowSurface surface, const TSurfaceFormat& format)
{
    if (surface)
        surface->format = format;
}

HRenderContext CreateRenderContext(HWindowSurface surface)
{
    if (!surface || SDL_Init(SDL_INIT_VIDEO) != 0)
        return nullptr;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, surface->format.DoubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, surface->format.DepthBits);
    // SDL hands out a video surface even where the browser has no WebGL.
    if (!SDL_SetVideoMode(surface->form.ClientWidth(), surface->form.ClientHeight(), 0, SDL_OPENGL) || !HasWebGL()) {
        TurnGLCallsOff();
        return nullptr;
    }
    DrawEmptyTexturesWhite();
    // WebGL has no texture object 0; this one stands in for GL 1.1's
    // default texture.
    auto* context = new TRenderContext;
    glGenTextures(1, &context->defaultTexture);
    glBindTexture(GL_TEXTURE_2D, context->defaultTexture);
    return context;
}

bool MakeCurrent(HWindowSurface, HRenderContext)
{
    return true; // the page has one context, always current
}

void DeleteRenderContext(HRenderContext context)
{
    if (!context)
        return;
    glDeleteTextures(1, &context->defaultTexture);
    delete context;
}

// The browser presents the canvas when the frame's callback returns.
void SwapBuffers(HWindowSurface) {}
