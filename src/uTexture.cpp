#include "uTexture.h"

void LoadBitmapTexture(const std::string&, TGLTexture&) {}
