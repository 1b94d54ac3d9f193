// A new second draws only the part of the time label where digits changed.
// What the window shows then must be just what drawing the whole label
// shows: no bit of an old digit left, nothing cut, in both layouts, and
// wherever the line moves because a digit is narrower or wider.
#include "tests/support/ClockFixture.h"
#include "tests/support/ClockFormTestAccess.h"
#include "tests/support/FindByName.h"

#include <QAction>
#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// The label's area as the window shows it (on X, read back from the server).
QImage shown(ClockForm &form, QLabel *label)
{
    QApplication::processEvents();
    const QRect place(label->mapTo(&form, QPoint(0, 0)), label->size());
    return form.screen()
        ->grabWindow(form.winId(), place.x(), place.y(), place.width(), place.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The parts of the label drawn, as its paint events tell.
class PaintedParts : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestTimeLabel : public QObject {
    Q_OBJECT
private slots:
    void newSecond_data();
    void newSecond();
};

void TestTimeLabel::newSecond_data()
{
    QTest::addColumn<bool>("mini");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // At most this share of the label's width drawn; 100 where the line
    // may have to be drawn whole.
    QTest::addColumn<int>("percent");
    for (const bool mini : {false, true}) {
        const char *layout = mini ? "mini: " : "normal: ";
        const auto row = [layout](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QString::fromLatin1(layout) + QLatin1String(name)));
        };
        row("a second") << mini << "12:34:56"
                        << "12:34:57" << 35;
        row("ten seconds") << mini << "12:34:59"
                           << "12:35:00" << 100;
        row("an hour") << mini << "12:59:59"
                       << "13:00:00" << 100;
        row("midnight") << mini << "23:59:59"
                        << "00:00:00" << 100;
        row("a narrow digit to a wide one") << mini << "11:11:11"
                                            << "11:11:18" << 100;
        row("a wide digit to a narrow one") << mini << "18:18:18"
                                            << "18:18:11" << 100;
        row("a step back") << mini << "12:00:00"
                           << "11:59:59" << 100;
        row("the same second") << mini << "12:34:56"
                               << "12:34:56" << 0;
    }
}

void TestTimeLabel::newSecond()
{
    QFETCH(bool, mini);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, percent);

    ClockFixture f;
    f.temp.put(QStringLiteral("Zantor"),
               {{QStringLiteral("Size"), mini ? QStringLiteral("1") : QStringLiteral("0")}});
    f.time.set(before);
    ClockForm &form = f.load();
    findByName<QTimer>(&form, "TIMETimer")->stop();
    findByName<QTimer>(&form, "PendulumTimer")->stop();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *label = findByName<QLabel>(&form, "TimeLBL");
    ClockFormTestAccess{form}.TIMETimerTimer();
    QCOMPARE(label->text(), before);
    shown(form, label);

    PaintedParts parts;
    label->installEventFilter(&parts);
    f.time.set(after);
    ClockFormTestAccess{form}.TIMETimerTimer();
    QCOMPARE(label->text(), after);
    const QImage partly = shown(form, label);
    label->removeEventFilter(&parts);
    QVERIFY2(parts.painted.boundingRect().width() <= label->width() * percent / 100,
             qPrintable(QStringLiteral("%1 of %2 pixels wide drawn")
                            .arg(parts.painted.boundingRect().width())
                            .arg(label->width())));

    label->repaint();
    const QImage whole = shown(form, label);
    QCOMPARE(partly.size(), whole.size());
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            if (partly.pixel(x, y) != whole.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("at %1,%2: #%3, drawn whole #%4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(partly.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'))
                                     .arg(whole.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'))));
        }
    }
}

QTEST_MAIN(TestTimeLabel)
#include "tst_timelabel.moc"
