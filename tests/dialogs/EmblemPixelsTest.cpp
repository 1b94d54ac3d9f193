#include "assets/Images.h"
#include "dialogs/VersionForm.h"
#include "tests/support/FindByName.h"
#include "tests/support/VersionFormTestAccess.h"

#include <QLabel>
#include <QTest>

// What the about box puts on the screen for its emblem, read back pixel by
// pixel at the screen scale the test runs at (QT_SCALE_FACTOR; ctest runs it
// at 1, 1.5 and 2): the frame's picture stretched over the whole control,
// each picture pixel a block of whole screen pixels in its own colour, no
// colour mixed from two of them.
class EmblemPixelsTest : public QObject {
    Q_OBJECT

private slots:
    void crispAtEveryScale_data();
    void crispAtEveryScale();
};

namespace {

// The image without its repeated rows and columns: what is left when every
// block of like pixels is one pixel again.
QImage collapsed(const QImage &image)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        bool same = x > 0;
        for (int y = 0; same && y < image.height(); ++y)
            same = image.pixel(x, y) == image.pixel(x - 1, y);
        if (!same)
            columns << x;
    }
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        bool same = y > 0;
        for (int x = 0; same && x < image.width(); ++x)
            same = image.pixel(x, y) == image.pixel(x, y - 1);
        if (!same)
            rows << y;
    }
    QImage out(int(columns.size()), int(rows.size()), QImage::Format_RGB32);
    for (int j = 0; j < rows.size(); ++j)
        for (int i = 0; i < columns.size(); ++i)
            out.setPixel(i, j, image.pixel(columns[i], rows[j]));
    return out;
}

} // namespace

void EmblemPixelsTest::crispAtEveryScale_data()
{
    QTest::addColumn<int>("frame");
    QTest::newRow("frame 0, dot at the left end") << 0;
    QTest::newRow("frame 5, dot lowest") << 5;
    QTest::newRow("frame 10, dot at the right end") << 10;
}

void EmblemPixelsTest::crispAtEveryScale()
{
    QFETCH(int, frame);
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();

    int emblemStep = 0;
    emblemStep = frame;
    VersionForm form(emblemStep);
    VersionFormTestAccess{form}.LEDMIGTTimer();
    QVERIFY(emblemImage(form, frame)->isVisibleTo(&form));
    QCOMPARE(form.devicePixelRatioF(), scale);

    const QImage box = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The control's screen pixels: 16, 40, 41 x 41 at 1x. At 1.5x its far
    // edge falls in the middle of a pixel, which is left out.
    const QRect logical = emblemImage(form, frame)->geometry();
    const QRect pixels(QPoint(qCeil(logical.left() * scale), qCeil(logical.top() * scale)),
                       QPoint(qFloor((logical.right() + 1) * scale) - 1,
                              qFloor((logical.bottom() + 1) * scale) - 1));
    const QImage shown = box.copy(pixels);

    const QImage picture = Images::frame(frame).toImage().convertToFormat(QImage::Format_RGB32);
    const QList<QRgb> colours{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(255, 255, 0)};
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb c = shown.pixel(x, y);
            QVERIFY2(colours.contains(c),
                     qPrintable(QStringLiteral("pixel %1,%2 of the emblem is #%3, a colour "
                                               "the picture does not have")
                                    .arg(x)
                                    .arg(y)
                                    .arg(c & 0xffffff, 6, 16, QLatin1Char('0'))));
        }
    }
    // Every pixel of the picture is there, in its place, none dropped.
    QCOMPARE(collapsed(shown), collapsed(picture));
}

QTEST_MAIN(EmblemPixelsTest)
#include "EmblemPixelsTest.moc"
