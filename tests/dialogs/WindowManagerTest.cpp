#include "tests/support/ClockFixture.h"
#include "tests/support/FindByName.h"

#include "dialogs/SetLedSpd.h"
#include "dialogs/SetTimeSignal.h"
#include "dialogs/VersionForm.h"
#include "platform/WindowButtons.h"
#include "tools/delete/Main.h"

#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

namespace {

// What |program| prints, trimmed; empty when it fails.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The value of |property| of |window| as xprop prints it after "= " or ": ";
// empty when the window does not have it.
QString xprop(const QWidget *window, const char *property)
{
    const QString out =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                      QStringLiteral("-notype"), QLatin1String(property)});
    const qsizetype at = out.indexOf(QRegularExpression(QStringLiteral("[=:] ")));
    return out.contains(QLatin1String("not found")) || at < 0 ? QString() : out.mid(at + 2);
}

QList<uint> motifHints(const QWidget *window)
{
    QList<uint> hints;
    for (const QString &field : xprop(window, "_MOTIF_WM_HINTS").split(QStringLiteral(", ")))
        hints << field.toUInt(nullptr, 16);
    return hints;
}

// Motif hints: flags, functions, decorations.
enum : uint {
    HintsFunctions = 1,
    HintsDecorations = 2,
    FuncResize = 2,
    FuncMove = 4,
    FuncMinimize = 8,
    FuncMaximize = 16,
    FuncClose = 32,
    DecorBorder = 2,
    DecorTitle = 8,
    DecorMenu = 16,
    DecorMinimize = 32,
    DecorMaximize = 64,
};

// How long the window manager may take to act on a window: on a busy
// machine it has been seen to take more than 5 s.
constexpr int WindowManagerMs = 20000;

bool shown(QWidget *w)
{
    w->show();
    return QTest::qWaitForWindowExposed(w);
}

} // namespace

// The dialogs and the delete tool on a display with openbox: what they ask
// of the window manager, and how they behave where it offers more.
class WindowManagerTest : public QObject {
    Q_OBJECT

    ClockFixture m_clock;
    int m_emblemStep = 0;

    QWidget *window(const QString &name)
    {
        if (name == u"SetLedSpd") {
            findByName<QAction>(m_clock.form.get(), "mnuLedSpdSet")->trigger();
            return findWindow<SetLedSpd>("SetLedSpd");
        }
        if (name == u"SetTimeSignal")
            return new SetTimeSignal(m_clock.temp.store, m_clock.sound, m_clock.form.get());
        if (name == u"VersionForm")
            return new VersionForm(m_emblemStep, m_clock.form.get());
        return new kivrdel::Main({m_clock.temp.store, m_clock.sound, m_clock.messages, [](int) {}});
    }

private slots:
    void initTestCase()
    {
        // As each program's start-up does.
        WindowButtons::followEveryWindow();
        m_clock.load();
        QVERIFY(QTest::qWaitForWindowExposed(m_clock.form.get()));
    }

    void titleBar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("closeButton"); // the about box has one
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("overTheClock"); // transient for the clock's window
        QTest::addColumn<bool>("icon");         // one of its own or the clock's

        QTest::newRow("LED速度設定") << "SetLedSpd" << false << "DIALOG" << false << true;
        QTest::newRow("時報設定") << "SetTimeSignal" << false << "DIALOG" << true << false;
        QTest::newRow("バージョン情報") << "VersionForm" << true << "DIALOG" << true << true;
        // A dialog, which the window manager gives the focus as it opens,
        // kept out of the taskbar by its state; transient for its program.
        QTest::newRow("KivRDel") << "Main" << false << "DIALOG" << false << true;
    }
    void titleBar()
    {
        QFETCH(QString, name);
        QFETCH(bool, closeButton);
        QFETCH(QString, type);
        QFETCH(bool, overTheClock);
        QFETCH(bool, icon);

        QWidget *w = window(name);
        std::unique_ptr<QWidget> owned(name == u"SetLedSpd" ? nullptr : w);
        QVERIFY(shown(w));

        // Decorations as well as functions: a title and a border, and a
        // window menu and a close button only where the window has them.
        const QList<uint> hints = motifHints(w);
        QCOMPARE(hints.size(), 5);
        QCOMPARE(hints[0] & (HintsFunctions | HintsDecorations), HintsFunctions | HintsDecorations);
        QCOMPARE(hints[1], FuncMove | (closeButton ? FuncClose : 0u));
        QCOMPARE(hints[2], DecorBorder | DecorTitle | (closeButton ? DecorMenu : 0u));
        QVERIFY(!(hints[1] & (FuncResize | FuncMinimize | FuncMaximize)));
        QVERIFY(!(hints[2] & (DecorMinimize | DecorMaximize)));

        QVERIFY2(xprop(w, "_NET_WM_WINDOW_TYPE").startsWith("_NET_WM_WINDOW_TYPE_" + type),
                 qPrintable(xprop(w, "_NET_WM_WINDOW_TYPE")));
        const QString transientFor = xprop(w, "WM_TRANSIENT_FOR");
        QVERIFY2(!transientFor.isEmpty(), "no WM_TRANSIENT_FOR");
        if (overTheClock) {
            QCOMPARE(transientFor.section(u'#', 1).trimmed().toULongLong(nullptr, 16),
                     quint64(m_clock.form->winId()));
        }
        QCOMPARE(!xprop(w, "_NET_WM_ICON").isEmpty(), icon);

        // What openbox makes of it: no maximize and no resizing. It keeps
        // minimize and close whatever a window asks, which is why the
        // dialogs handle both (below).
        QTRY_VERIFY_WITH_TIMEOUT(!xprop(w, "_NET_WM_ALLOWED_ACTIONS").isEmpty(), WindowManagerMs);
        const QString actions = xprop(w, "_NET_WM_ALLOWED_ACTIONS");
        QVERIFY2(!actions.contains(QLatin1String("MAXIMIZE")), qPrintable(actions));
        QVERIFY2(!actions.contains(QLatin1String("RESIZE")), qPrintable(actions));
        qInfo("%s: openbox allows %s", qPrintable(name), qPrintable(actions));
        w->close();
    }

    void closedByTheWindowManager()
    {
        // Alt+F4 on 時報設定 while a test sound plays: as Cancel.
        m_clock.temp.put("Zantor", {{"SoundMode", "2"}, {"WaveFile", "/long.wav"}});
        SetTimeSignal dialog(m_clock.temp.store, m_clock.sound, m_clock.form.get());
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        findByName<QPushButton>(&dialog, "cmdWaveTest")->click();
        m_clock.sound.calls.clear();
        const QString id = QString::number(dialog.winId());
        run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        QTRY_COMPARE_WITH_TIMEOUT(
            run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}), id,
            WindowManagerMs);
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), WindowManagerMs);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(m_clock.sound.calls, QStringList{"stop"});
        QCOMPARE(m_clock.stored("SoundMode"), QStringLiteral("2"));
    }

    void minimizedSpeedDialogComesBack()
    {
        findByName<QAction>(m_clock.form.get(), "mnuLedSpdSet")->trigger();
        SetLedSpd *dialog = findWindow<SetLedSpd>("SetLedSpd");
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QString id = QString::number(dialog->winId());
        run(QStringLiteral("xdotool"),
            {QStringLiteral("windowminimize"), QStringLiteral("--sync"), id});
        QTRY_VERIFY_WITH_TIMEOUT(xprop(dialog, "_NET_WM_STATE").contains(QLatin1String("HIDDEN")),
                                 WindowManagerMs);

        findByName<QAction>(m_clock.form.get(), "mnuLedSpdSet")->trigger();
        QCOMPARE(findWindow<SetLedSpd>("SetLedSpd"), dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!xprop(dialog, "_NET_WM_STATE").contains(QLatin1String("HIDDEN")),
                                 WindowManagerMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}), id,
            WindowManagerMs);
        // The toolkit learns of the new state from the window manager's
        // event, which may come after what xprop already read.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isMinimized(), WindowManagerMs);
        dialog->close();
    }
};

QTEST_MAIN(WindowManagerTest)
#include "WindowManagerTest.moc"
