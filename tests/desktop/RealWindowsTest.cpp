#include "tests/tools/Unprivileged.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

// What |program| prints, trimmed; empty when it fails or takes too long.
QByteArray output(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

QString run(const QString &program, const QStringList &args)
{
    return QString::fromUtf8(output(program, args)).trimmed();
}

void xdotool(const QString &args)
{
    run(QStringLiteral("xdotool"), args.split(u' '));
}

// The visible windows named exactly |title|.
QStringList windowsNamed(const QString &title)
{
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                u'^' + QRegularExpression::escape(title) + u'$'})
        .split(u'\n', Qt::SkipEmptyParts);
}

QString xprop(const QString &window, const char *property)
{
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-id"), window, QStringLiteral("-notype"), QLatin1String(property)});
}

// A window that belongs to another, as a box to its owner.
bool isDialog(const QString &window)
{
    return xprop(window, "WM_TRANSIENT_FOR").contains(u"window id");
}

// Waits up to 20 s for a visible window named |title| that |fits|; empty
// when none came.
QString waitForWindow(const QString &title,
                      const std::function<bool(const QString &)> &fits = nullptr)
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        for (const QString &w : windowsNamed(title)) {
            if (!fits || fits(w))
                return w;
        }
        QTest::qWait(50);
    }
    return {};
}

// The window's place on the screen with the frame the window manager put
// around it.
QRect frameOf(const QString &window)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    auto field = [&info](const char *name) {
        const QRegularExpression re(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    QRect r(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height"));
    // left, right, top, bottom
    const QStringList extents =
        xprop(window, "_NET_FRAME_EXTENTS").section(u'=', 1).split(u',', Qt::SkipEmptyParts);
    if (extents.size() == 4)
        r.adjust(-extents[0].trimmed().toInt(), -extents[2].trimmed().toInt(),
                 extents[1].trimmed().toInt(), extents[3].trimmed().toInt());
    return r;
}

// What the X server shows of |window|.
QImage shown(const QString &window)
{
    return QImage::fromData(output(QStringLiteral("import"),
                                   {QStringLiteral("-window"), window, QStringLiteral("png:-")}));
}

QSize screenSize()
{
    const QString info = run(QStringLiteral("xdpyinfo"), {});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("dimensions:\\s+(\\d+)x(\\d+)")).match(info);
    return {m.captured(1).toInt(), m.captured(2).toInt()};
}

// One of the programs, started with a settings folder of its own.
struct Program {
    QTemporaryDir home;
    QProcess process;

    Program()
    {
        Unprivileged::letIn(home.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~Program()
    {
        process.kill();
        process.waitForFinished();
    }
    void store(const QByteArray &contents)
    {
        QFile file(home.filePath(QStringLiteral("Hoskel.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    }
    void start(const QStringList &command)
    {
        process.start(command.first(), command.mid(1));
        QVERIFY(process.waitForStarted());
    }
};

// A taskbar of its own: tint2 along the screen's bottom edge, every entry
// a slot of SlotWidth pixels, SlotGap apart, on black, with its icon and
// caption in white.
constexpr int SlotWidth = 200;
constexpr int SlotGap = 8;
constexpr int PanelHeight = 40;
constexpr int IconWidth = 40; // the icon's part of a slot, from its left

const char Tint2Config[] = R"(panel_items = T
panel_size = 100% 40
panel_margin = 0 0
panel_padding = 0 0 0
panel_position = bottom center horizontal
panel_layer = top
panel_background_id = 1
strut_policy = none
autohide = 0
taskbar_mode = single_desktop
taskbar_padding = 0 0 8
taskbar_background_id = 1
taskbar_active_background_id = 1
taskbar_name = 0
task_text = 1
task_icon = 1
task_centered = 0
task_maximum_size = 200 40
task_padding = 4 4 4
task_tooltip = 0
task_font = DejaVu Sans 10
task_font_color = #ffffff 100
task_active_font_color = #ffffff 100
task_iconified_font_color = #ffffff 100
task_background_id = 1
task_active_background_id = 1
task_urgent_background_id = 1
task_iconified_background_id = 1
rounded = 0
border_width = 0
background_color = #000000 100
border_color = #000000 0
)";

struct Taskbar {
    QTemporaryDir dir;
    QProcess tint2;
    QString panel;

    bool start()
    {
        const QString config = dir.filePath(QStringLiteral("tint2rc"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(Tint2Config);
        file.close();
        tint2.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tint2.setStandardOutputFile(QProcess::nullDevice());
        tint2.start(QStringLiteral("tint2"), {QStringLiteral("-c"), config});
        if (!tint2.waitForStarted())
            return false;
        panel = waitForWindow(QStringLiteral("tint2"));
        return !panel.isEmpty();
    }
    ~Taskbar()
    {
        tint2.kill();
        tint2.waitForFinished();
    }

    // The entries as tint2 draws them, left to right.
    QList<QImage> entries() const
    {
        const QImage bar = shown(panel);
        QList<QImage> found;
        for (int left = 0; left + SlotWidth <= bar.width(); left += SlotWidth + SlotGap) {
            const QImage slot = bar.copy(left, 0, SlotWidth, PanelHeight);
            bool ink = false;
            for (int y = 0; y < slot.height() && !ink; ++y) {
                for (int x = 0; x < slot.width() && !ink; ++x)
                    ink = (slot.pixel(x, y) & 0xffffff) != 0;
            }
            if (!ink)
                break;
            found << slot;
        }
        return found;
    }
};

} // namespace

// The three programs on a desktop: openbox and, where a test needs it, a
// taskbar; what they show read back from the X server.
class RealWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // A command on the menu bar itself opens the about box: while the box
    // is open the bar looks as it did before, with no item lit.
    void menuBarWhileAboutBoxIsOpen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Alt+V") << "key";
        QTest::newRow("click") << "click";
    }
    void menuBarWhileAboutBoxIsOpen()
    {
        QFETCH(QString, how);
        Program clock;
        clock.start({QStringLiteral(ZANTOR_PATH)});
        const QString window = waitForWindow(QStringLiteral("Ｖｅｌｍｏｒａ"));
        QVERIFY2(!window.isEmpty(), "the clock's window did not appear");
        xdotool(QStringLiteral("windowactivate --sync ") + window);

        // The bar is what lies above the clock's 209 pixels.
        QImage before;
        QDeadlineTimer drawn(10000);
        while (before.height() <= 209 && !drawn.hasExpired())
            before = shown(window);
        QVERIFY2(before.height() > 209, "no picture of the clock");
        const QRect bar(0, 0, before.width(), before.height() - 209);
        before = before.copy(bar);

        if (how == u"key") {
            xdotool(QStringLiteral("key alt+v"));
        } else {
            // バージョン情報 is the bar's third item, right of its middle.
            xdotool(QStringLiteral("mousemove --window %1 %2 %3 click 1")
                        .arg(window)
                        .arg(bar.width() * 6 / 10)
                        .arg(bar.height() / 2));
        }
        const QString about = waitForWindow(QStringLiteral("バージョン情報"));
        QVERIFY2(!about.isEmpty(), "the about box did not open");

        QImage during;
        QDeadlineTimer deadline(5000);
        do {
            during = shown(window).copy(bar);
        } while (during != before && !deadline.hasExpired());
        QVERIFY2(during == before, "the menu bar still shows an item lit with the about box open");

        xdotool(QStringLiteral("windowactivate --sync ") + about);
        xdotool(QStringLiteral("key Escape"));
        QTRY_VERIFY2_WITH_TIMEOUT(windowsNamed(QStringLiteral("バージョン情報")).isEmpty(),
                                  "the about box did not close on Escape", 10000);
    }

    // A message box or chooser opens centred over the window it belongs
    // to, moved only as far as keeps it whole on the screen.
    void boxOverItsOwner_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<bool>("unprivileged");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QStringList>("steps"); // keys, or "click X Y" in the owner
        QTest::addColumn<QString>("box");

        const QString clock = QStringLiteral(ZANTOR_PATH);
        const QString tool = QStringLiteral(KIVRDEL_PATH);
        // Shown as the clock opens: its window is placed a moment later.
        QTest::newRow("damaged store, at the clock's start")
            << clock << QByteArray("[Zantor]\n\x01\xff [[[\n") << false << "Ｖｅｌｍｏｒａ"
            << QStringList() << "Ｖｅｌｍｏｒａ";
        QTest::newRow("damaged store, a clock placed by position memory")
            << clock
            << QByteArray("[Zantor]\nSetPosition=1\nSetPositionTop=9000\n"
                          "SetPositionLeft=12000\n\x01\xff [[[\n")
            << false << "Ｖｅｌｍｏｒａ" << QStringList() << "Ｖｅｌｍｏｒａ";
        QTest::newRow("KivRDel's completion")
            << tool << QByteArray("[Zantor]\nSize=1\n") << false << "Ostrand"
            << QStringList{"Return"} << "KivRegDelete";
        QTest::newRow("KivRDel's failure") << tool << QByteArray("[Zantor]\nSize=1\n") << true
                                           << "Ostrand" << QStringList{"Return"} << "KivRegDelete";
        // 参照 is at 192, 104 and 49 x 17 pixels in 時報設定.
        QTest::newRow("the sound-file chooser over 時報設定")
            << clock << QByteArray("[Zantor]\nSoundMode=2\n") << false << "時報設定"
            << QStringList{"click 215 112"} << "サウンドファイルの指定";
    }
    void boxOverItsOwner()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, store);
        QFETCH(bool, unprivileged);
        QFETCH(QString, owner);
        QFETCH(QStringList, steps);
        QFETCH(QString, box);

        QStringList command{program};
        if (unprivileged) {
            const auto prefix = Unprivileged::prefix();
            if (!prefix)
                QSKIP("running as root without an unprivileged user to switch to");
            command = *prefix + command;
        }
        Program p;
        p.store(store);
        p.start(command);
        if (owner == u"時報設定") {
            const QString clock = waitForWindow(QStringLiteral("Ｖｅｌｍｏｒａ"));
            QVERIFY2(!clock.isEmpty(), "the clock's window did not appear");
            xdotool(QStringLiteral("windowactivate --sync ") + clock);
            for (const char *key : {"alt+s", "Down", "Down", "Return"})
                xdotool(QStringLiteral("key --delay 100 ") + QLatin1String(key));
        }
        // The clock and its notice share a title: the notice is the one
        // that belongs to another window.
        const QString ownerWindow = owner == box ? QString() : waitForWindow(owner);
        QVERIFY2(owner == box || !ownerWindow.isEmpty(), qPrintable(owner + " did not appear"));
        for (const QString &step : steps) {
            if (step.startsWith(u"click ")) {
                xdotool(QStringLiteral("mousemove --window %1 %2 click 1")
                            .arg(ownerWindow, step.mid(6)));
            } else {
                xdotool(QStringLiteral("windowactivate --sync ") + ownerWindow);
                xdotool(QStringLiteral("key ") + step);
            }
        }
        const QString boxWindow = waitForWindow(
            box, [&](const QString &w) { return owner == box ? isDialog(w) : w != ownerWindow; });
        QVERIFY2(!boxWindow.isEmpty(), qPrintable(box + " did not appear"));
        const QString ownerPlaced =
            owner == box ? waitForWindow(owner, [](const QString &w) { return !isDialog(w); })
                         : ownerWindow;

        // Placed once the window manager has framed it.
        QRect boxFrame;
        QTRY_VERIFY2_WITH_TIMEOUT((boxFrame = frameOf(boxWindow)).isValid()
                                      && !xprop(boxWindow, "_NET_FRAME_EXTENTS").isEmpty(),
                                  "the box got no frame", 10000);
        const QRect ownerFrame = frameOf(ownerPlaced);
        const QSize screen = screenSize();
        const QPoint centred =
            ownerFrame.center() - QPoint(boxFrame.width(), boxFrame.height()) / 2;
        const QPoint wanted(qBound(0, centred.x(), screen.width() - boxFrame.width()),
                            qBound(0, centred.y(), screen.height() - boxFrame.height()));
        const QPoint off = boxFrame.topLeft() - wanted;
        qInfo("%s at %d,%d %dx%d over %d,%d %dx%d: %d, %d from the wanted place", qPrintable(box),
              boxFrame.x(), boxFrame.y(), boxFrame.width(), boxFrame.height(), ownerFrame.x(),
              ownerFrame.y(), ownerFrame.width(), ownerFrame.height(), off.x(), off.y());
        QVERIFY2(qAbs(off.x()) <= 4 && qAbs(off.y()) <= 4,
                 qPrintable(QStringLiteral("%1 is %2, %3 pixels from its place over %4")
                                .arg(box)
                                .arg(off.x())
                                .arg(off.y())
                                .arg(owner)));
    }

    // In a real taskbar: the clock has an entry, KivRDel's question and the
    // about box have none; minimized, the clock's entry shows the time
    // changing and the swinging icon.
    void taskbar()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("tint2")).isEmpty())
            QSKIP("tint2 is not installed (scripts/setup.sh)");
        Taskbar bar;
        QVERIFY2(bar.start(), "tint2 did not start");

        Program clock;
        clock.start({QStringLiteral(ZANTOR_PATH)});
        const QString window = waitForWindow(QStringLiteral("Ｖｅｌｍｏｒａ"));
        QVERIFY2(!window.isEmpty(), "the clock's window did not appear");
        QTRY_COMPARE_WITH_TIMEOUT(bar.entries().size(), 1, 20000);

        // What an ordinary window's entry looks like, for a mark later on.
        auto startOther = [](QProcess &other) {
            other.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-geometry"), QStringLiteral("200x80+900+100"),
                         QStringLiteral("other")});
            return other.waitForStarted();
        };
        QImage otherEntry;
        {
            QProcess other;
            QVERIFY(startOther(other));
            QTRY_COMPARE_WITH_TIMEOUT(bar.entries().size(), 2, 20000);
            otherEntry = bar.entries().at(1);
            other.kill();
            other.waitForFinished();
            QTRY_COMPARE_WITH_TIMEOUT(bar.entries().size(), 1, 20000);
        }

        xdotool(QStringLiteral("windowactivate --sync ") + window);
        xdotool(QStringLiteral("key alt+v"));
        const QString about = waitForWindow(QStringLiteral("バージョン情報"));
        QVERIFY2(!about.isEmpty(), "the about box did not open");
        Program tool;
        tool.start({QStringLiteral(KIVRDEL_PATH)});
        QVERIFY2(!waitForWindow(QStringLiteral("Ostrand")).isEmpty(), "Ostrand did not appear");

        // The taskbar lists windows in the order they came: the next entry
        // after the clock's is the ordinary window's, started after the
        // other two, once it has been dealt with.
        QProcess other;
        QVERIFY(startOther(other));
        QDeadlineTimer deadline(20000);
        QList<QImage> entries;
        do {
            entries = bar.entries();
        } while (!(entries.size() >= 2 && entries.last() == otherEntry) && !deadline.hasExpired());
        QVERIFY2(entries.size() >= 2 && entries.last() == otherEntry,
                 "the taskbar did not list the ordinary window");
        QVERIFY2(entries.size() == 2,
                 qPrintable(QStringLiteral("%1 entries: Ostrand or the about box has one")
                                .arg(entries.size())));
        other.kill();
        other.waitForFinished();
        tool.process.kill();
        xdotool(QStringLiteral("windowactivate --sync ") + about);
        xdotool(QStringLiteral("key Escape"));
        QTRY_VERIFY2_WITH_TIMEOUT(windowsNamed(QStringLiteral("バージョン情報")).isEmpty(),
                                  "the about box did not close on Escape", 10000);

        // Minimized: the icon part and the caption part of the clock's
        // entry both change.
        xdotool(QStringLiteral("windowminimize --sync ") + window);
        QTRY_VERIFY_WITH_TIMEOUT(xprop(window, "_NET_WM_STATE").contains(u"HIDDEN"), 10000);
        auto part = [&bar](bool icon) {
            const QList<QImage> now = bar.entries();
            if (now.isEmpty())
                return QImage();
            return icon ? now.first().copy(0, 0, IconWidth, PanelHeight)
                        : now.first().copy(IconWidth, 0, SlotWidth - IconWidth, PanelHeight);
        };
        for (const bool icon : {true, false}) {
            const QImage first = part(icon);
            QVERIFY(!first.isNull());
            QTRY_VERIFY2_WITH_TIMEOUT(part(icon) != first,
                                      icon
                                          ? "the minimized clock's icon in the taskbar stands still"
                                          : "the minimized clock's caption in the taskbar stands "
                                            "still",
                                      10000);
        }
    }
};

QTEST_GUILESS_MAIN(RealWindowsTest)
#include "RealWindowsTest.moc"
