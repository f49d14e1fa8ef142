#pragma once
#include "platform/Form.h"
#include "platform/GLSurface.h"
#include "platform/Timer.h"
#include "uTexture.h"

#include <array>
#include <cstdint>

class TForm1 : public TForm {
public:
    TTimer* Timer1 = nullptr;

    explicit TForm1(TObject* Owner);

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormPaint(TObject* Sender);
    void FormResize(TObject* Sender);
    void Timer1Timer(TObject* Sender);
};

extern TForm1* Form1;

// Render state, shared by the handlers for the life of the process.
extern HWindowSurface WindowDC;
extern HRenderContext RenderContext;
extern std::int32_t AngleY;
extern std::int32_t AngleZ;
// Face k shows FaceTextures[k - 1], read from "images/k.bmp".
extern std::array<TGLTexture, 6> FaceTextures;
// The GL's largest texture side, read once the context is current.
extern int MaxTextureSize;

// The angle one tick later: 3 degrees on, kept within [0, 360).
std::int32_t NextAngle(std::int32_t angle);
