#pragma once
#include "bmp/ByteBuffer.h"

#include <cstdint>
#include <string>

// One face picture as bytes ready for a GL upload: RGB triples, rows from the
// picture's top row down, no padding between rows. Never loaded: 0 x 0, empty.
struct TGLTexture {
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    bmp::ByteBuffer Data;
};

// The file face k (1 to 6) is read from: "images/k.bmp", relative to the
// current folder.
std::string FacePictureFile(int Face);

// Reads a BMP file into Texture. On failure it throws an exception whose
// what() is the message for the error box, and leaves Texture unchanged.
void LoadBitmapTexture(const std::string& FileName, TGLTexture& Texture);
