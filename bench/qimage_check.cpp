// Qt's BMP reader as a whole-process anchor for greeting-check: reads each
// file given into packed RGB and prints "FILE: W x H".
#include <QImage>

#include <cstdio>

int main(int argc, char* argv[])
{
    int exitCode = 0;
    for (int i = 1; i < argc; ++i) {
        const QImage rgb = QImage(QString::fromLocal8Bit(argv[i])).convertToFormat(QImage::Format_RGB888);
        if (rgb.isNull()) {
            std::printf("%s: cannot read\n", argv[i]);
            exitCode = 1;
            continue;
        }
        std::printf("%s: %d x %d\n", argv[i], rgb.width(), rgb.height());
    }
    return exitCode;
}
