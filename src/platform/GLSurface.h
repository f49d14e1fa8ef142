#pragma once
// The OpenGL binding of a form: its window surface, the pixel format of that
// surface, and GL contexts made current on it. GL itself is called directly.

class TForm;

struct TWindowSurface;
struct TRenderContext;
using HWindowSurface = TWindowSurface*;
using HRenderContext = TRenderContext*;

struct TSurfaceFormat {
    bool DoubleBuffer = true;
    int DepthBits = 24;
};

// Takes the surface of the form's platform window (created if need be).
HWindowSurface GetWindowSurface(TForm& form);
void ReleaseWindowSurface(TForm& form, HWindowSurface surface);

// Chooses an RGBA, OpenGL-capable pixel format (compatibility profile) for
// the surface. The window is still hidden, so it may be created anew.
void SetSurfaceFormat(HWindowSurface surface, const TSurfaceFormat& format);

// Returns null when no context can be had; the form then shows its
// background colour and GL calls have no effect.
HRenderContext CreateRenderContext(HWindowSurface surface);
// MakeCurrent(nullptr, nullptr) leaves no context current.
bool MakeCurrent(HWindowSurface surface, HRenderContext context);
void DeleteRenderContext(HRenderContext context);

// Presents the back buffer of the surface with the current context.
void SwapBuffers(HWindowSurface surface);
