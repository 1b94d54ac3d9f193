/*
 * Runs each program with an environment that leads to a display that cannot be opened, then checks
 * its one-line error, its status and the settings folder. The data function gives each row a
 * program, a list of environment changes that may end in arguments, and a regular expression for
 * the line. saysWhichDisplay() writes the settings file afresh, applies the list to a copy of its
 * own environment, runs the program and compares the folder afterwards.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The clock and the delete tool started where no display can be opened:
// one line that names the display and what chooses it, status 1, and the
// settings left alone. The toolkit alone would abort (status 134) with
// advice to reinstall the program.
class NoDisplayTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // A display number no server listens on, from :99 up.
    static QString freeDisplay()
    {
        // An X server keeps a socket named after its number in this folder. If X99 exists and X100
        // does not, the result is ":100".
        for (int n = 99; n < 200; ++n) {
            if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                return QStringLiteral(":%1").arg(n);
        }
        // All of 99 to 199 are taken; a row still needs some display to name.
        return QStringLiteral(":99");
    }

private slots:
    void saysWhichDisplay_data()
    {
        QTest::addColumn<QString>("program");
        // From the first item that starts with "--" on, the items are the program's arguments
        // instead.
        QTest::addColumn<QStringList>("environment"); // NAME=VALUE, or NAME alone to unset
        QTest::addColumn<QString>("line");

        // Found once, so that the environment and the expected line of a row name the same
        // display.
        const QString display = freeDisplay();
        const struct {
            const char *name;
            QString path;
            const char *choice;
        } programs[] = {{"Zantor", QStringLiteral(ZANTOR_PATH), "--platform"},
                        {"KivRDel", QStringLiteral(KIVRDEL_PATH), "QT_QPA_PLATFORM"}};
        for (const auto &p : programs) {
            const QString name = QString::fromLatin1(p.name);
            // The end of the message, shared by the rows below. Only the %1 differs: the clock
            // points to its own option, the delete tool to the environment variable.
            const QString choose = QStringLiteral("; %1 \\(xcb or wayland\\), DISPLAY and "
                                                  "WAYLAND_DISPLAY choose the display\\.")
                                       .arg(QRegularExpression::escape(QLatin1String(p.choice)));
            QTest::newRow(qPrintable(name + " DISPLAY unset"))
                << p.path << QStringList{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}
                << name + ": cannot open the X display \\(DISPLAY is not set\\)" + choose;
            QTest::newRow(qPrintable(name + " DISPLAY not running"))
                << p.path << QStringList{"DISPLAY=" + display, "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}
                << name + ": cannot open the X display " + display + choose;
            QTest::newRow(qPrintable(name + " Wayland display missing"))
                << p.path
                << QStringList{"DISPLAY", "WAYLAND_DISPLAY=nonexistent", "QT_QPA_PLATFORM=wayland"}
                << name + ": cannot open the Wayland display nonexistent" + choose;
        }
        // DISPLAY names :0 while the option names another display. The message must name the
        // latter, which shows that the option wins.
        QTest::newRow("Zantor --display not running")
            << QStringLiteral(ZANTOR_PATH)
            << QStringList{"DISPLAY=:0", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "--display", display}
            << "Zantor: cannot open the X display " + display + "; --platform";
    }
    void saysWhichDisplay()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, environment);
        QFETCH(QString, line);

        QVERIFY(m_home.isValid());
        const QString config = m_home.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config));
        const QByteArray settings = "[Zantor]\nSize=1\n[Quellin]\nInstall=Yes\n";
        {
            // The inner block closes the file, so its bytes are written out before the program
            // starts.
            QFile store(config + QStringLiteral("/Hoskel.conf"));
            QVERIFY(store.open(QIODevice::WriteOnly));
            store.write(settings);
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        QStringList arguments;
        for (int i = 0; i < environment.size(); ++i) {
            const QString &item = environment[i];
            if (item.startsWith(u"--")) {
                // For the --display row the loop stops at index 3, and mid(3) gives "--display"
                // and the display number.
                arguments = environment.mid(i);
                break;
            }
            // No "=" means unset. Otherwise the first one splits the item, so "DISPLAY=:99" sets
            // DISPLAY to ":99".
            const qsizetype equals = item.indexOf(u'=');
            if (equals < 0)
                env.remove(item);
            else
                env.insert(item.left(equals), item.mid(equals + 1));
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        QVERIFY2(process.waitForFinished(60000), "the program did not end within 60 s");
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        // Checked before the code, since an abort is a crash and its exit code would say nothing.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        // One line break, and at the very end: the toolkit may not add lines of its own.
        QVERIFY2(err.endsWith(u'\n') && err.count(u'\n') == 1, qPrintable("not one line: " + err));
        // Anchored at the start only, so a row may give just the beginning of the line, as the
        // --display row does.
        QVERIFY2(QRegularExpression(u'^' + line).match(err).hasMatch(), qPrintable(err));
        QVERIFY2(!err.contains(u"Reinstalling"), qPrintable(err));
        QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()), QString());

        QFile store(config + QStringLiteral("/Hoskel.conf"));
        QVERIFY(store.open(QIODevice::ReadOnly));
        QCOMPARE(store.readAll(), settings);
        // The settings file must also be alone: no second file or folder may have appeared beside
        // it.
        QCOMPARE(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"Hoskel.conf"});
    }
};

// No GUI application is created here, so the test can run where there is no display.
QTEST_GUILESS_MAIN(NoDisplayTest)
#include "NoDisplayTest.moc"
