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

#include <GL/gl.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

struct Vertex {
    GLfloat s, t, x, y, z;
};
constexpr Vertex Faces[6][4] = {
    {{1, 0, -0.5f, -0.5f, 0}, {1, 1, -0.5f, 0.5f, 0}, {0, 1, 0.5f, 0.5f, 0}, {0, 0, 0.5f, -0.5f, 0}},
    {{1, 0, -0.5f, -0.5f, 0}, {1, 1, -0.5f, -0.5f, 1}, {0, 1, 0.5f, -0.5f, 1}, {0, 0, 0.5f, -0.5f, 0}},
    {{1, 0, -0.5f, -0.5f, 1}, {1, 1, -0.5f, 0.5f, 1}, {0, 1, -0.5f, 0.5f, 0}, {0, 0, -0.5f, -0.5f, 0}},
    {{1, 0, -0.5f, -0.5f, 1}, {1, 1, -0.5f, 0.5f, 1}, {0, 1, 0.5f, 0.5f, 1}, {0, 0, 0.5f, -0.5f, 1}},
    {{1, 0, -0.5f, 0.5f, 1}, {1, 1, 0.5f, 0.5f, 1}, {0, 1, 0.5f, 0.5f, 0}, {0, 0, -0.5f, 0.5f, 0}},
    {{1, 0, 0.5f, 0.5f, 1}, {1, 1, 0.5f, -0.5f, 1}, {0, 1, 0.5f, -0.5f, 0}, {0, 0, 0.5f, 0.5f, 0}},
};

class FloorWindow : public QWindow {
public:
    explicit FloorWindow(int side) : side(side)
    {
        setSurfaceType(OpenGLSurface);
        QSurfaceFormat format;
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
        format.setDepthBufferSize(24);
        setFormat(format);
        for (int k = 0; k < 6; ++k)
            pictures[k].assign(static_cast<size_t>(side) * side * 3, static_cast<std::uint8_t>(40 * k));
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
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glEnable(GL_DEPTH_TEST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        if (projectionDirty) {
            projectionDirty = false;
            glViewport(0, 0, width(), height());
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-1.5, 1.5, -1.5, 1.5, -1.5, 1.5);
            glMatrixMode(GL_MODELVIEW);
        }
        glClearColor(0.5f, 0.7f, 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glRotatef(static_cast<GLfloat>(angle), 0, 1, 0);
        glRotatef(static_cast<GLfloat>(angle), 0, 0, 1);
        for (int k = 0; k < 6; ++k) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE, pictures[k].data());
            glEnable(GL_TEXTURE_2D);
            glBegin(GL_QUADS);
            for (const Vertex& v : Faces[k]) {
                glTexCoord2f(v.s, v.t);
                glVertex3f(v.x, v.y, v.z);
            }
            glEnd();
            glDisable(GL_TEXTURE_2D);
        }
        glFlush();
        glFinish();
        context.swapBuffers(this);
    }

    int side;
    int angle = 0;
    bool projectionDirty = true;
    std::array<std::vector<std::uint8_t>, 6> pictures;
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
