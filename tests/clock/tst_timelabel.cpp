// A new second draws only the part of the time label where digits changed.
// What the window shows then must be just what drawing the whole label
// shows: no bit of an old digit left, nothing cut, in both layouts, and
// wherever the line moves because a digit is narrower or wider.
#include "tests/support/ClockFixture.h"
#include "tests/support/ClockFormTestAccess.h"
#include "tests/support/FindByName.h"

#include "clock/TimeLabel.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFontDatabase>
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

// Where the label as shown differs from a centred label of the same place,
// font and text ("x,y: #shown, centred #expected"); empty where it does not.
QString differenceFromCentred(const QImage &clock, const QLabel &label)
{
    QLabel centred;
    centred.setAlignment(Qt::AlignCenter);
    centred.setFont(label.font());
    centred.setPalette(label.palette());
    centred.resize(label.size());
    centred.setText(label.text());
    const qreal ratio = label.devicePixelRatio();
    QImage expected(label.size() * ratio, QImage::Format_RGB32);
    expected.setDevicePixelRatio(ratio);
    expected.fill(Qt::black);
    centred.render(&expected, QPoint(), QRegion(), QWidget::DrawChildren);
    if (clock.size() != expected.size())
        return QStringLiteral("a picture of another size");
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (clock.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("%1,%2: #%3, centred #%4")
                    .arg(x)
                    .arg(y)
                    .arg(clock.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(expected.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'));
        }
    }
    return {};
}

} // namespace

class TestTimeLabel : public QObject {
    Q_OBJECT
private slots:
    void newSecond_data();
    void newSecond();
    void centred_data();
    void centred();
    void restored_data();
    void restored();
    void laidOut_data();
    void laidOut();
};

void TestTimeLabel::newSecond_data()
{
    QTest::addColumn<bool>("mini");
    // The other layout chosen from the menu between the two seconds: the
    // font changes, and what was measured for the old one no longer holds.
    QTest::addColumn<bool>("switched");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // At most this share of the label's width drawn; 100 where the line
    // may have to be drawn whole.
    QTest::addColumn<int>("percent");
    for (const bool mini : {false, true}) {
        for (const bool switched : {false, true}) {
            const QString layout = QLatin1String(mini ? "mini" : "normal")
                                   + QLatin1String(switched ? " to the other: " : ": ");
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(layout + QLatin1String(name)));
            };
            const int some = switched ? 100 : 35;
            row("a second") << mini << switched << "12:34:56"
                            << "12:34:57" << some;
            row("ten seconds") << mini << switched << "12:34:09"
                               << "12:34:10" << 100;
            row("a minute") << mini << switched << "12:34:59"
                            << "12:35:00" << 100;
            row("ten minutes") << mini << switched << "12:09:59"
                               << "12:10:00" << 100;
            row("an hour") << mini << switched << "12:59:59"
                           << "13:00:00" << 100;
            row("ten hours") << mini << switched << "09:59:59"
                             << "10:00:00" << 100;
            row("midnight") << mini << switched << "23:59:59"
                            << "00:00:00" << 100;
            row("a narrow digit to a wide one") << mini << switched << "11:11:11"
                                                << "11:11:18" << 100;
            row("a wide digit to a narrow one") << mini << switched << "18:18:18"
                                                << "18:18:11" << 100;
            row("a step back") << mini << switched << "12:00:00"
                               << "11:59:59" << 100;
            row("the same second") << mini << switched << "12:34:56"
                                   << "12:34:56" << (switched ? 100 : 0);
        }
    }
}

void TestTimeLabel::newSecond()
{
    QFETCH(bool, mini);
    QFETCH(bool, switched);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, percent);

    ClockFixture f;
    f.temp.put(QStringLiteral("Zantor"),
               {{QStringLiteral("Size"), mini ? QStringLiteral("1") : QStringLiteral("0")}});
    // A second before the first one, so that the label has measured its
    // font before the two that count.
    f.time.set(QStringLiteral("07:07:07"));
    ClockForm &form = f.load();
    findByName<QTimer>(&form, "TIMETimer")->stop();
    findByName<QTimer>(&form, "PendulumTimer")->stop();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *label = findByName<QLabel>(&form, "TimeLBL");
    f.time.set(before);
    ClockFormTestAccess{form}.TIMETimerTimer();
    QCOMPARE(label->text(), before);
    // The tick comes six or seven times a second; in between the label
    // gets ready for the next one.
    ClockFormTestAccess{form}.TIMETimerTimer();
    shown(form, label);
    if (switched) {
        findByName<QAction>(&form, mini ? "mnuNormalSize" : "mnuMinSize")->trigger();
        shown(form, label);
    }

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
    const QString difference = differenceFromCentred(partly, *label);
    if (!difference.isEmpty())
        QFAIL(qPrintable(after + u" at " + difference));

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

void TestTimeLabel::centred_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<bool>("mini");
    QTest::addColumn<QStringList>("seconds");
    // Each second as the clock shows it after the ones before, the digits
    // that changed drawn alone: narrow ones (1), wide ones (0, 4, 8), a line
    // that grows and shrinks by a few pixels. On each face the clock takes
    // that is installed: some have digits of one width, some not.
    QStringList faces;
    for (const char *face : {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "VL PGothic",
                             "IPAGothic", "Noto Sans CJK JP"}) {
        if (QFontDatabase::hasFamily(QString::fromUtf8(face)))
            faces << QString::fromUtf8(face);
    }
    for (const QString &face : faces) {
        for (const bool mini : {false, true}) {
            const QString layout = face + (mini ? ", mini: " : ": ");
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(layout + QLatin1String(name)));
            };
            row("narrow digits") << face << mini << QStringList{"11:11:10", "11:11:11", "11:11:12"};
            row("wide digits") << face << mini << QStringList{"08:48:47", "08:48:48", "08:48:49"};
            row("narrow to wide and back")
                << face << mini
                << QStringList{"18:41:09", "18:41:10", "18:41:11", "18:41:18", "18:41:19"};
            row("an hour") << face << mini << QStringList{"10:59:59", "11:00:00", "11:00:01"};
            row("midnight") << face << mini << QStringList{"23:59:59", "00:00:00"};
        }
    }
}

void TestTimeLabel::centred()
{
    // The time stands in the middle of its label, to the pixel where a
    // centred label of the same place and font draws it.
    QFETCH(QString, face);
    QFETCH(bool, mini);
    QFETCH(QStringList, seconds);

    ClockFixture f;
    f.temp.put(QStringLiteral("Zantor"),
               {{QStringLiteral("Size"), mini ? QStringLiteral("1") : QStringLiteral("0")}});
    f.time.set(seconds.first());
    ClockForm &form = f.load();
    findByName<QTimer>(&form, "TIMETimer")->stop();
    findByName<QTimer>(&form, "PendulumTimer")->stop();
    auto *label = findByName<QLabel>(&form, "TimeLBL");
    QFont font = label->font();
    font.setFamily(face);
    label->setFont(font);
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    for (const QString &second : seconds) {
        f.time.set(second);
        ClockFormTestAccess{form}.TIMETimerTimer();
        QCOMPARE(label->text(), second);
        // The next tick of the same second, as the clock has between two.
        ClockFormTestAccess{form}.TIMETimerTimer();
        const QString difference = differenceFromCentred(shown(form, label), *label);
        if (!difference.isEmpty())
            QFAIL(qPrintable(second + u" at " + difference));
    }
}

void TestTimeLabel::restored_data()
{
    QTest::addColumn<QStringList>("whileMinimized");
    QTest::newRow("a second") << QStringList{"11:11:11"};
    QTest::newRow("narrow to wide") << QStringList{"11:11:11", "11:11:12", "11:11:18"};
    QTest::newRow("a new hour") << QStringList{"10:59:59", "11:00:00", "11:00:01"};
}

void TestTimeLabel::restored()
{
    // The seconds that pass while the window is minimized are drawn nowhere;
    // shown again, the window has the second of now, whole.
    QFETCH(QStringList, whileMinimized);
    ClockFixture f;
    f.time.set(QStringLiteral("08:48:48"));
    ClockForm &form = f.load();
    findByName<QTimer>(&form, "TIMETimer")->stop();
    findByName<QTimer>(&form, "PendulumTimer")->stop();
    auto *label = findByName<QLabel>(&form, "TimeLBL");
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ClockFormTestAccess{form}.TIMETimerTimer();

    form.setWindowState(Qt::WindowMinimized);
    QVERIFY(form.isMinimized());
    for (const QString &second : whileMinimized) {
        f.time.set(second);
        ClockFormTestAccess{form}.TIMETimerTimer();
    }
    form.setWindowState(Qt::WindowNoState);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(label->text(), whileMinimized.last());
    QString difference;
    // The window system may take a moment to show the window again.
    for (QDeadlineTimer patience(5000); !patience.hasExpired(); QTest::qWait(20)) {
        difference = differenceFromCentred(shown(form, label), *label);
        if (difference.isEmpty())
            return;
    }
    QFAIL(qPrintable(u"5 s after the restore, " + whileMinimized.last() + u" at " + difference));
}

void TestTimeLabel::laidOut_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Characters outside those whose advances the label adds up: the line
    // is laid out to find where they changed.
    QTest::newRow("full-width digits")
        << QString::fromUtf8("１２：３４：５６") << QString::fromUtf8("１２：３４：５７");
    QTest::newRow("full-width, a new hour")
        << QString::fromUtf8("１２：５９：５９") << QString::fromUtf8("１３：００：００");
    QTest::newRow("one digit among them")
        << QString::fromUtf8("１２：３４：５6") << QString::fromUtf8("１２：３４：５7");
}

void TestTimeLabel::laidOut()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QWidget black;
    black.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::yellow);
    black.setPalette(palette);
    black.resize(300, 80);
    TimeLabel label(&black);
    label.setAlignment(Qt::AlignCenter);
    label.setGeometry(10, 10, 280, 60);
    QFont font = label.font();
    font.setPointSize(24);
    label.setFont(font);
    black.show();
    QVERIFY(QTest::qWaitForWindowExposed(&black));
    label.setTime(before, true);
    const auto grab = [&] {
        QApplication::processEvents();
        return black.screen()
            ->grabWindow(black.winId(), label.x(), label.y(), label.width(), label.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    grab();
    PaintedParts parts;
    label.installEventFilter(&parts);
    label.setTime(after, true);
    const QImage partly = grab();
    label.removeEventFilter(&parts);
    QVERIFY2(parts.painted.boundingRect().width() < label.width(), "the whole line drawn");
    label.repaint();
    QCOMPARE(partly, grab());
}

QTEST_MAIN(TestTimeLabel)
#include "tst_timelabel.moc"
