// The floor the greeting is measured against: a plain Qt window with a
// plain 50 ms timer that makes exactly the greeting's GL calls per frame
// (clear, two rotations, six uploads and quads, flush, finish, swap) and
// nothing else. Its six pictures are made in memory.
//
//   greeting-floor SIDE     six SIDE x SIDE pictures
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QTimer>
#include <QWindow>

#include "floor_frame.h"

#include <cstdlib>

namespace {

class FloorWindow : public QWindow {
public:
    explicit FloorWindow(int side) : side(side), pictures(floorframe::MakePictures(side))
    {
        setSurfaceType(OpenGLSurface);
        QSurfaceFormat format;
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
        format.setDepthBufferSize(24);
        setFormat(format);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            angle += 3;
            Paint();
        });
        timer.start(50);
    }

protected:
    void exposeEvent(QExposeEvent*) override { Paint(); }
    void resizeEvent(QResizeEvent*) override { projectionDirty = true; }

private:
    void Paint()
    {
        if (!isExposed())
            return;
        if (!context.isValid()) {
            context.setFormat(format());
            context.create();
            context.makeCurrent(this);
            floorframe::Start();
        }
        if (projectionDirty) {
            projectionDirty = false;
            floorframe::SetProjection(width(), height());
        }
        floorframe::Draw(angle, side, pictures);
        context.swapBuffers(this);
    }

    int side;
    int angle = 0;
    bool projectionDirty = true;
    floorframe::Pictures pictures;
    QOpenGLContext context;
    QTimer timer;
};

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    FloorWindow window(argc > 1 ? std::atoi(argv[1]) : 256);
    window.setTitle("greeting-floor");
    // Where the greeting's client area ends up under openbox.
    window.setGeometry(243, 184, 378, 299);
    window.show();
    return QGuiApplication::exec();
}
