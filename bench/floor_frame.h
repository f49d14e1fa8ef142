#pragma once
// What both floor programs (Qt's and Win32's) do with GL: exactly the
// greeting's calls, set-up, projection and frame, on six pictures made in
// memory. On Windows, include it after <windows.h>, which GL's header needs.
#include "CubeScene.h"

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace floorframe {

// Six SIDE x SIDE RGB pictures of six greys.
using Pictures = std::array<std::vector<std::uint8_t>, 6>;
inline Pictures MakePictures(int side)
{
    Pictures pictures;
    for (int k = 0; k < 6; ++k)
        pictures[k].assign(static_cast<std::size_t>(side) * side * 3, static_cast<std::uint8_t>(40 * k));
    return pictures;
}

// Once the context is current.
inline void Start()
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_DEPTH_TEST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

// After every resize.
inline void SetProjection(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    using cubescene::ViewBox;
    glOrtho(-ViewBox, ViewBox, -ViewBox, ViewBox, -ViewBox, ViewBox);
    glMatrixMode(GL_MODELVIEW);
}

// One frame, up to the swap: clear, two rotations, six uploads and quads,
// flush, finish.
inline void Draw(int angle, int side, const Pictures& pictures)
{
    glClearColor(0.5f, 0.7f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(static_cast<GLfloat>(angle), 0, 1, 0);
    glRotatef(static_cast<GLfloat>(angle), 0, 0, 1);
    for (int k = 0; k < 6; ++k) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE, pictures[k].data());
        glEnable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        for (const cubescene::TFaceVertex& v : cubescene::Faces[k]) {
            glTexCoord2f(v.S, v.T);
            glVertex3f(v.X, v.Y, v.Z);
        }
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }
    glFlush();
    glFinish();
}

} // namespace floorframe
