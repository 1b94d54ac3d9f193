// scale-icon SOURCE FACTOR OUTPUT: writes SOURCE enlarged FACTOR times as a
// PNG. Each source pixel becomes a FACTOR × FACTOR block of the same colour;
// the pictures are pixel art, and smoothing would blur them into colours they
// never had.
#include <QImage>
#include <QString>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: scale-icon SOURCE FACTOR OUTPUT\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[3]);
    bool ok = false;
    const int factor = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    if (!ok || factor < 1 || factor > 64) {
        std::fprintf(stderr, "scale-icon: bad factor %s\n", argv[2]);
        return 2;
    }
    const QImage image(source);
    if (image.isNull()) {
        std::fprintf(stderr, "scale-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const QImage scaled =
        image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!scaled.save(output, "PNG")) {
        std::fprintf(stderr, "scale-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
