// The installed icons are the 32 × 32 picture enlarged by whole factors with
// every pixel kept as a square block of its own colour: no smoothing, no new
// colours, nothing shifted or cut off.
#include <QImage>
#include <QSet>
#include <QtTest>

class IconScaleTest : public QObject {
    Q_OBJECT
private slots:
    void scaledWithoutSmoothing_data();
    void scaledWithoutSmoothing();
};

void IconScaleTest::scaledWithoutSmoothing_data()
{
    QTest::addColumn<int>("factor");
    const QStringList factors = QStringLiteral(VELMORA_ICON_FACTORS).split(u',');
    for (const QString &f : factors)
        QTest::newRow(qPrintable(QStringLiteral("x%1").arg(f))) << f.toInt();
}

void IconScaleTest::scaledWithoutSmoothing()
{
    QFETCH(int, factor);
    const QImage source =
        QImage(QStringLiteral(VELMORA_ICON_SOURCE)).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!source.isNull());
    QCOMPARE(source.size(), QSize(32, 32));

    const int px = 32 * factor;
    const QString path = QStringLiteral(VELMORA_ICON_DIR "/%1x%1/org.velmora.Zantor.png").arg(px);
    const QImage scaled = QImage(path).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!scaled.isNull(), qPrintable(path));
    QCOMPARE(scaled.size(), QSize(px, px));

    QSet<QRgb> sourceColours;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            sourceColours.insert(source.pixel(x, y));
    }
    for (int y = 0; y < px; ++y) {
        for (int x = 0; x < px; ++x) {
            const QRgb want = source.pixel(x / factor, y / factor);
            const QRgb got = scaled.pixel(x, y);
            if (got != want) {
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is #%3, block of source %4,%5 is #%6")
                                     .arg(x)
                                     .arg(y)
                                     .arg(got & 0xffffff, 6, 16, QChar(u'0'))
                                     .arg(x / factor)
                                     .arg(y / factor)
                                     .arg(want & 0xffffff, 6, 16, QChar(u'0'))));
            }
        }
    }
    QVERIFY(sourceColours.size() <= 16);
}

QTEST_GUILESS_MAIN(IconScaleTest)
#include "IconScaleTest.moc"
