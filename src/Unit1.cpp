#include "Unit1.h"

#include "CubeScene.h"
#include "platform/Application.h"

#include <GL/gl.h>

#include <string>

TForm1* Form1 = nullptr;

HWindowSurface WindowDC = nullptr;
HRenderContext RenderContext = nullptr;
std::int32_t AngleY = 0;
std::int32_t AngleZ = 0;
std::array<TGLTexture, 6> FaceTextures;
int MaxTextureSize = 0;

using cubescene::ViewBox;

TForm1::TForm1(TObject* Owner) : TForm(Owner)
{
    Publish("Timer1", Timer1);
    Publish("FormCreate", &TForm1::FormCreate);
    Publish("FormDestroy", &TForm1::FormDestroy);
    Publish("FormPaint", &TForm1::FormPaint);
    Publish("FormResize", &TForm1::FormResize);
    Publish("Timer1Timer", &TForm1::Timer1Timer);
    ReadDescription("Unit1.form");
}

void TForm1::FormCreate(TObject*)
{
    WindowDC = GetWindowSurface(*this);
    SetSurfaceFormat(WindowDC, TSurfaceFormat{.DoubleBuffer = true, .DepthBits = 24});
    RenderContext = CreateRenderContext(WindowDC);
    MakeCurrent(WindowDC, RenderContext);
    // Rows of Data are packed; with the default alignment of 4 an upload of
    // a picture whose row is not a multiple of 4 bytes would read past it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_DEPTH_TEST);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &MaxTextureSize);

    // The filters come first: if a picture fails to load, the ones before
    // it must still show, and the default minification filter would ask for
    // mipmap levels that are never made.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    for (int face = 1; face <= 6; ++face)
        LoadBitmapTexture(FacePictureFile(face), FaceTextures[face - 1]);
}

std::vector<std::string> FilesReadAtStart()
{
    std::vector<std::string> files;
    for (int face = 1; face <= 6; ++face)
        files.push_back(FacePictureFile(face));
    return files;
}

void TForm1::FormDestroy(TObject*)
{
    MakeCurrent(nullptr, nullptr);
    DeleteRenderContext(RenderContext);
    RenderContext = nullptr;
    ReleaseWindowSurface(*this, WindowDC);
    WindowDC = nullptr;
}

void TForm1::FormResize(TObject*)
{
    glViewport(0, 0, ClientWidth(), ClientHeight());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-ViewBox, ViewBox, -ViewBox, ViewBox, -ViewBox, ViewBox);
    glMatrixMode(GL_MODELVIEW);
    Invalidate();
}

void TForm1::FormPaint(TObject*)
{
    glClearColor(0.5f, 0.7f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(static_cast<GLfloat>(AngleY), 0, 1, 0);
    glRotatef(static_cast<GLfloat>(AngleZ), 0, 0, 1);

    // Every picture is uploaded again on every frame, into the one default
    // texture, just before its face is drawn: that is the design, not an
    // oversight. A picture larger than the GL takes is uploaded as an empty
    // one, so that its face is plain white, not the picture before it.
    for (int face = 0; face < 6; ++face) {
        const TGLTexture& picture = FaceTextures[face];
        const bool fits = picture.Width <= MaxTextureSize && picture.Height <= MaxTextureSize;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, fits ? picture.Width : 0, fits ? picture.Height : 0, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, fits && !picture.Data.empty() ? picture.Data.data() : nullptr);
        glEnable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        for (const cubescene::TFaceVertex& vertex : cubescene::Faces[face]) {
            glTexCoord2f(vertex.S, vertex.T);
            glVertex3f(vertex.X, vertex.Y, vertex.Z);
        }
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }

    glFlush();
    glFinish();
    SwapBuffers(WindowDC);
}

std::int32_t NextAngle(std::int32_t angle)
{
    return (angle + 3) % 360;
}

void TForm1::Timer1Timer(TObject*)
{
    AngleY = NextAngle(AngleY);
    AngleZ = NextAngle(AngleZ);
    Invalidate();
}
