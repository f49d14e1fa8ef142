#pragma once
// The cube the greeting draws, in model coordinates: a unit cube from -0.5
// to 0.5 in x and y and from 0 to 1 in z, turned about the centre of its
// z = 0 face, in the view box from -1.5 to 1.5 on every axis. Its faces in
// drawing order, each vertex's texture coordinate (t = 0 is the picture's
// top row) before its position. The scene (Unit1.cpp) draws from it, and so
// do the benchmarks' floor programs, which make exactly the scene's calls.

namespace cubescene {

// The view box's half side, mapped onto the whole client area.
constexpr double ViewBox = 1.5;

struct TFaceVertex {
    float S, T;
    float X, Y, Z;
};

inline constexpr TFaceVertex Faces[6][4] = {
    {{1, 0, -0.5f, -0.5f, 0}, {1, 1, -0.5f, 0.5f, 0}, {0, 1, 0.5f, 0.5f, 0}, {0, 0, 0.5f, -0.5f, 0}},
    {{1, 0, -0.5f, -0.5f, 0}, {1, 1, -0.5f, -0.5f, 1}, {0, 1, 0.5f, -0.5f, 1}, {0, 0, 0.5f, -0.5f, 0}},
    {{1, 0, -0.5f, -0.5f, 1}, {1, 1, -0.5f, 0.5f, 1}, {0, 1, -0.5f, 0.5f, 0}, {0, 0, -0.5f, -0.5f, 0}},
    {{1, 0, -0.5f, -0.5f, 1}, {1, 1, -0.5f, 0.5f, 1}, {0, 1, 0.5f, 0.5f, 1}, {0, 0, 0.5f, -0.5f, 1}},
    {{1, 0, -0.5f, 0.5f, 1}, {1, 1, 0.5f, 0.5f, 1}, {0, 1, 0.5f, 0.5f, 0}, {0, 0, -0.5f, 0.5f, 0}},
    {{1, 0, 0.5f, 0.5f, 1}, {1, 1, 0.5f, -0.5f, 1}, {0, 1, 0.5f, -0.5f, 0}, {0, 0, 0.5f, 0.5f, 0}},
};

} // namespace cubescene
