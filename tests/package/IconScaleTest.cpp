// The installed icons of the clock and of the delete tool: each file is its
// picture (a small size drawn for itself, or the 32 × 32 one enlarged by a
// whole factor) with every pixel kept as a square block of its own colour:
// no smoothing, no new colours, nothing shifted or cut off. And the delete
// tool's icon is never the clock's.
#include <QImage>
#include <QSet>
#include <QtTest>

class IconScaleTest : public QObject {
    Q_OBJECT

    static QImage installed(int px, const QString &id)
    {
        return QImage(QStringLiteral(VELMORA_ICON_DIR "/%1x%1/%2.png").arg(px).arg(id))
            .convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void scaledWithoutSmoothing_data();
    void scaledWithoutSmoothing();
    void deleteToolHasItsOwn_data();
    void deleteToolHasItsOwn();
};

void IconScaleTest::scaledWithoutSmoothing_data()
{
    QTest::addColumn<int>("px");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("factor");
    for (const QString &entry : QStringLiteral(VELMORA_ICON_TABLE).split(u',')) {
        const QStringList f = entry.split(u'|');
        QTest::newRow(qPrintable(f[1] + u' ' + f[0]))
            << f[0].toInt() << f[1] << f[2] << f[3].toInt();
    }
}

void IconScaleTest::scaledWithoutSmoothing()
{
    QFETCH(int, px);
    QFETCH(QString, id);
    QFETCH(QString, source);
    QFETCH(int, factor);
    const QImage picture = QImage(source).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!picture.isNull(), qPrintable(source));
    QCOMPARE(picture.size() * factor, QSize(px, px));

    const QImage scaled = installed(px, id);
    QVERIFY(!scaled.isNull());
    QCOMPARE(scaled.size(), QSize(px, px));

    QSet<QRgb> sourceColours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            sourceColours.insert(picture.pixel(x, y));
    }
    for (int y = 0; y < px; ++y) {
        for (int x = 0; x < px; ++x) {
            const QRgb want = picture.pixel(x / factor, y / factor);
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

void IconScaleTest::deleteToolHasItsOwn_data()
{
    QTest::addColumn<int>("px");
    for (int px : {16, 22, 24, 32, 48, 64, 96, 128, 256})
        QTest::newRow(qPrintable(QString::number(px))) << px;
}

// The same picture with a mark: most pixels are the clock's, the lower right
// corner is not. A tool that deletes every setting must not look like the
// clock in a menu.
void IconScaleTest::deleteToolHasItsOwn()
{
    QFETCH(int, px);
    const QImage clock = installed(px, QStringLiteral("org.velmora.Zantor"));
    const QImage tool = installed(px, QStringLiteral("org.velmora.KivRDel"));
    QVERIFY(!clock.isNull() && !tool.isNull());
    int differ = 0;
    int differInCorner = 0;
    for (int y = 0; y < px; ++y) {
        for (int x = 0; x < px; ++x) {
            if (clock.pixel(x, y) != tool.pixel(x, y)) {
                ++differ;
                differInCorner += x >= px / 3 && y >= px / 3;
            }
        }
    }
    QVERIFY2(differ >= px * px / 16, qPrintable(QString::number(differ)));
    QCOMPARE(differInCorner, differ);
}

QTEST_GUILESS_MAIN(IconScaleTest)
#include "IconScaleTest.moc"
