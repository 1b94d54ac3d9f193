/*
 * Checks the about box by calling its tick handler directly, by running it as a modal dialog and
 * by reading its widgets. Each test owns an int that the form takes at construction and advances
 * on each tick, so the place in the swing outlives the form. A helper turns the visible frames
 * into text, which the swing tests compare with the expected frame after each tick. The remaining
 * tests cover the form's timer and closing, its fixed look, and whether the label texts fit.
 */
#include "dialogs/VersionForm.h"
#include "assets/Images.h"
#include "layout/JapaneseFont.h"
#include "tests/support/FindByName.h"
#include "tests/support/VersionFormTestAccess.h"
#include "version/Version.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The about box: its emblem swing over ticks driven by hand, its carry-over
// between openings, and its face.
class VersionFormTest : public QObject {
    Q_OBJECT

    // The frames shown now, as "7" or "3,4" or "" for none.
    static QString shown(const VersionForm &form)
    {
        // isVisible() is false for a child of a window that is not shown, so the form must be
        // shown first; otherwise this gives "" whatever the ticks did. Two frames left on at once
        // appear as "3,4", so comparing with a single number also proves that the previous frame
        // was hidden.
        QStringList frames;
        for (int n = 0; n < EmblemImages; ++n) {
            if (emblemImage(form, n)->isVisible())
                frames << QString::number(n);
        }
        return frames.join(u',');
    }

private slots:
    void swing();
    // Qt Test pairs the two by name: firstTick() runs once for each row that firstTick_data()
    // adds.
    void firstTick_data();
    void firstTick();
    void reopenContinues();
    void timerAndClosing_data();
    void timerAndClosing();
    void face();
    void textsFit();
};

void VersionFormTest::swing()
{
    int emblemStep = 0;
    VersionForm form(emblemStep);
    form.show();
    QCOMPARE(shown(form), QString());

    // Forth and back, the ends shown for one tick each, 20 ticks a cycle.
    const QStringList cycle{"0",  "1", "2", "3", "4", "5", "6", "7", "8", "9",
                            "10", "9", "8", "7", "6", "5", "4", "3", "2", "1"};
    // Two cycles and one tick more, 41 in all, so the wrap is crossed twice. Tick 10 shows "10"
    // and leaves the step at 11; tick 19 shows "1" and leaves it at 0; tick 40 shows "0" again.
    for (int tick = 0; tick < 2 * cycle.size() + 1; ++tick) {
        // The form's own timer runs while it is shown, but can't fire here because no event loop
        // runs between the calls. Waiting or processing events in this loop could add ticks and
        // put the count out.
        VersionFormTestAccess{form}.LEDMIGTTimer();
        QCOMPARE(shown(form), cycle[tick % cycle.size()]);
        QCOMPARE(emblemStep, (tick + 1) % 20);
    }
}

void VersionFormTest::firstTick_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("stepAfter");

    // Up to 10 a step shows the frame of its own number, from 11 to 19 the frame 20 - step: 11
    // gives "9", 19 gives "1". stepAfter is the step after both ticks, so 19 goes to 0 and then to
    // 1.
    QTest::newRow("fresh") << 0 << "0"
                           << "1" << 2;
    QTest::newRow("at 7") << 7 << "7"
                          << "8" << 9;
    QTest::newRow("right end") << 10 << "10"
                               << "9" << 12;
    QTest::newRow("on the way back") << 11 << "9"
                                     << "8" << 13;
    QTest::newRow("last step") << 19 << "1"
                               << "0" << 1;
    // Outside the table: no frame, the step runs on and wraps.
    QTest::newRow("beyond the table") << 25 << ""
                                      << "0" << 1;
    QTest::newRow("negative") << -1 << ""
                              << "0" << 1;
}

void VersionFormTest::firstTick()
{
    // Every frame starts hidden, so whatever the step the box opens at, each
    // tick leaves at most one frame shown.
    QFETCH(int, step);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, stepAfter);

    int emblemStep = 0;
    emblemStep = step;
    VersionForm form(emblemStep);
    form.show();
    VersionFormTestAccess{form}.LEDMIGTTimer();
    QCOMPARE(shown(form), first);
    VersionFormTestAccess{form}.LEDMIGTTimer();
    QCOMPARE(shown(form), second);
    QCOMPARE(emblemStep, stepAfter);
}

void VersionFormTest::reopenContinues()
{
    // Declared outside the block, so that the count is still there when the first form has been
    // destroyed.
    int emblemStep = 0;
    {
        VersionForm form(emblemStep);
        form.show();
        for (int tick = 0; tick < 7; ++tick)
            VersionFormTestAccess{form}.LEDMIGTTimer();
        QCOMPARE(shown(form), QStringLiteral("6"));
        findByName<QPushButton>(&form, "Command1")->click();
    }
    // Seven ticks from 0 showed frames 0 to 6 and left the step at 7; closing neither resets nor
    // advances it.
    QCOMPARE(emblemStep, 7);

    VersionForm again(emblemStep);
    again.show();
    // The carried step draws nothing by itself: a reopened box stays empty until its first tick.
    QCOMPARE(shown(again), QString());
    VersionFormTestAccess{again}.LEDMIGTTimer();
    QCOMPARE(shown(again), QStringLiteral("7"));
    VersionFormTestAccess{again}.LEDMIGTTimer();
    QCOMPARE(shown(again), QStringLiteral("8"));
}

void VersionFormTest::timerAndClosing_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("閉じる") << true;
    QTest::newRow("the window's close button") << false;
}

void VersionFormTest::timerAndClosing()
{
    QFETCH(bool, byButton);

    int emblemStep = 0;
    VersionForm form(emblemStep);
    QCOMPARE(findByName<QTimer>(&form, "LEDMIGT")->interval(), 100);
    QVERIFY(!findByName<QTimer>(&form, "LEDMIGT")->isActive());

    // Shown modal as the clock does; closed from inside the running dialog.
    bool wasRunning = false;
    // Queued now, run once exec() has started its event loop. The result goes into wasRunning
    // because a QVERIFY in here would leave only the lambda, not the test.
    QTimer::singleShot(0, &form, [&] {
        wasRunning = findByName<QTimer>(&form, "LEDMIGT")->isActive() && form.isModal();
        if (byButton)
            findByName<QPushButton>(&form, "Command1")->click();
        else
            form.close();
    });
    // If the close under test did not end the dialog, exec() would block for good; after 10 s this
    // rejects it instead, and the check after exec() then fails.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, &form, &QDialog::reject);
    watchdog.start(10000);
    form.exec();
    QVERIFY(watchdog.isActive()); // ended by the close, not by the watchdog
    QVERIFY(wasRunning);
    QVERIFY(!form.isVisible());
    // The form still exists here, so the timer must have been stopped by the closing and not by
    // destruction.
    QVERIFY(!findByName<QTimer>(&form, "LEDMIGT")->isActive());
}

void VersionFormTest::face()
{
    int emblemStep = 0;
    // Declared before the form so that it is destroyed after it: a parent deletes the children it
    // still has, and the form is on the stack.
    QWidget clock;
    VersionForm form(emblemStep, &clock);

    QCOMPARE(form.windowTitle(), QStringLiteral("バージョン情報"));
    // Works out at 240 x 225.
    QCOMPARE(form.size(), QSize(3600 / 15, 3375 / 15));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(form.autoFillBackground());
    QCOMPARE(form.palette().color(QPalette::Window), QColor(192, 255, 192));
    // QImage compares as unequal when the formats differ, so both sides are converted to one
    // format first. RGB32 has no alpha, so transparency is not compared.
    QCOMPARE(form.windowIcon().pixmap(32).toImage().convertToFormat(QImage::Format_RGB32),
             Images::icon().toImage().convertToFormat(QImage::Format_RGB32));

    QCOMPARE(findByName<QLabel>(&form, "Label1")->text(), QStringLiteral("Ｖｅｌｍｏｒａ"));
    QCOMPARE(findByName<QLabel>(&form, "Label2")->text(),
             QStringLiteral("Version ") + QLatin1StringView(Velmora::Version));
    QCOMPARE(findByName<QLabel>(&form, "Label3")->text(), QStringLiteral("for Windows 95/NT"));
    QCOMPARE(findByName<QLabel>(&form, "Label1")->font().pointSizeF(), 18.0);
    QCOMPARE(findByName<QLabel>(&form, "Label2")->font().pointSizeF(), 14.25);
    QCOMPARE(findByName<QLabel>(&form, "Label3")->font().pointSizeF(), 12.0);
    for (QLabel *l : {findByName<QLabel>(&form, "Label4"), findByName<QLabel>(&form, "Label5"),
                      findByName<QLabel>(&form, "Label8")})
        QCOMPARE(l->font().pointSizeF(), 9.75);
    QCOMPARE(findByName<QPushButton>(&form, "Command1")->text(), QStringLiteral("閉じる"));
    QCOMPARE(findByName<QPushButton>(&form, "Command1")->toolTip(),
             QStringLiteral("このウィンドウを閉じます。"));
    // Works out at x 8, y 192, 225 wide and 25 high, which ends at 233 x 217, inside the form.
    QCOMPARE(findByName<QPushButton>(&form, "Command1")->geometry(),
             QRect(120 / 15, 2880 / 15, 3375 / 15, 375 / 15));

    // The eleven frames in one place, each its own picture, shown at 41 x 41.
    for (int n = 0; n < 11; ++n) {
        const QLabel *image = emblemImage(form, n);
        QCOMPARE(image->geometry(), QRect(16, 40, 41, 41));
        // isHidden() rather than !isVisible(): the form is never shown in this test, so the latter
        // would hold even for a frame that was not hidden itself.
        QVERIFY(image->isHidden());
        QCOMPARE(image->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                 Images::frame(n).toImage().convertToFormat(QImage::Format_RGB32));
    }
}

void VersionFormTest::textsFit()
{
    // Labels laid out for a narrow face: in the face they are shown in,
    // every line must fit its label, or it is cut off.
    if (JapaneseFont::family().isEmpty())
        QSKIP("no Japanese face installed");
    int emblemStep = 0;
    VersionForm form(emblemStep);
    // Finds labels at every depth, including those that hold only a picture; these have no text
    // and are skipped.
    for (const QLabel *l : form.findChildren<QLabel *>()) {
        if (l->text().isEmpty())
            continue;
        const QFontMetrics metrics(l->font());
        const QStringList lines = l->text().split(u'\n');
        for (const QString &line : lines) {
            QVERIFY2(metrics.horizontalAdvance(line) <= l->width(),
                     qPrintable(l->objectName() + ": " + line));
        }
        // Only texts of several lines are checked for height: three lines at a spacing of 16 need
        // a label at least 48 high.
        if (lines.size() > 1) {
            QVERIFY2(metrics.lineSpacing() * lines.size() <= l->height(),
                     qPrintable(l->objectName()));
        }
    }
}

QTEST_MAIN(VersionFormTest)
#include "VersionFormTest.moc"
