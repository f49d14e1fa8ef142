/*
 * Builds a face picture's file name and moves a decoded BMP into a texture.
 */
#include "uTexture.h"

#include "bmp/BmpReader.h"

std::string FacePictureFile(int Face)
{
    return "images/" + std::to_string(Face) + ".bmp";
}

void LoadBitmapTexture(const std::string& FileName, TGLTexture& Texture)
{
    // Decoded into a local first, so an exception leaves Texture untouched.
    bmp::Picture picture = bmp::DecodeFile(FileName);
    Texture.Height = picture.Height;
    Texture.Width = picture.Width;
    Texture.Data = std::move(picture.Pixels);
}
