// Renders the scalable application icon into a square PNG at build time:
//   vanto_render_icon <input.svg> <size> <output.png>
#include <QString>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Exits with 2 for bad arguments and with 1 when the input cannot be read or the output cannot be
// written.
int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <input.svg> <size> <output.png>\n", argv[0]);
        return 2;
    }
    bool sizeOk = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&sizeOk);
    // Overflow and trailing text clear sizeOk. The upper bound limits the pixel buffer to 4096 x
    // 4096 x 4 bytes, which is 64 MiB.
    if (!sizeOk || size <= 0 || size > 4096) {
        std::fprintf(stderr, "bad size: %s\n", argv[2]);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and whatever the drawing does not cover would keep
    // them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    // Ends painting before the image is read for saving; otherwise the painter would stay active
    // on it until main returns.
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
