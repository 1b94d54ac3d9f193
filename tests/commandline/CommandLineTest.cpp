/*
 * Starts the built programs as child processes in a throwaway home folder and checks exit status,
 * output and files. run() steers the child there through HOME and the XDG variables, and init()
 * empties and refills the folder before each test function and each data row, so no case inherits
 * files from another. The table test takes a snapshot() before and after one run; the autostart
 * tests start from an entry placed by installEntry(), or from its absence. The macros ZANTOR_PATH,
 * KIVRDEL_PATH and KIVREGM_PATH must be defined as string literals when this is compiled.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The three programs as real binaries, started with arguments: what they
// print, the status they end with, and that asking for help or giving a
// wrong argument leaves the settings, the autostart folder and the display
// alone. There is no display at all here, so a program that went on to open
// a window would fail instead of exiting cleanly.
class CommandLineTest : public QObject {
    Q_OBJECT

    struct Run {
        // Stays -1 when the program did not start, ran past the time limit or crashed, so it
        // cannot be mistaken for the 0, 1 or 2 that the tests expect.
        int status = -1;
        QString out;
        QString err;
    };

    // Shared by all the test functions and deleted with this object. The paths below are all built
    // from it, so nothing of the real user's home is named.
    QTemporaryDir m_home;

    QString config() const { return m_home.filePath(QStringLiteral("config")); }
    QString data() const { return m_home.filePath(QStringLiteral("data")); }
    QString autostartEntry() const
    {
        return config() + QStringLiteral("/autostart/org.velmora.Zantor.desktop");
    }

    // Blocks until the program has ended and its output is complete, so the caller may look at the
    // files straight afterwards.
    Run run(const QString &program, const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Settings, autostart folder and installed entries are all redirected. XDG_DATA_DIRS is
        // set too, or an entry installed on the host could be found and
        // autostartWithoutInstalledEntry() would depend on the machine.
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data());
        env.insert(QStringLiteral("XDG_DATA_DIRS"), data());
        // Whoever runs the tests may have a session open; what it exports must not reach the
        // child, or the results would differ between a desktop and a build server.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        // False after 60 s, but also when the program could not be started. Either way the caller
        // gets the default Run, with status -1 and no output; the second wait lets the killed
        // process end before QProcess is destroyed.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        // exitCode() means nothing after a crash, so exitStatus() is asked first and a crash
        // becomes -1.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Every file under the home folder with its bytes.
    QStringList snapshot() const
    {
        // One string per file, path first, so that comparing two lists shows a file added, removed
        // or rewritten. Only files are listed: a new empty folder does not count as a change.
        QStringList files;
        QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            files << path + u'\n' + QString::fromUtf8(f.readAll());
        }
        // QDirIterator promises no order, and two equal trees must give equal lists.
        files.sort();
        return files;
    }

    // Puts the desktop entry where XDG_DATA_HOME leads the child, replacing an earlier one. The
    // file is closed on return, so its bytes are on disk before the next run(). A failed QVERIFY
    // here marks the test as failed but leaves only this helper.
    void installEntry(const QByteArray &entry) const
    {
        QDir().mkpath(data() + QStringLiteral("/applications"));
        QFile f(data() + QStringLiteral("/applications/org.velmora.Zantor.desktop"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(entry);
    }

    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

private slots:
    void init()
    {
        QVERIFY(m_home.isValid());
        // Removes the home folder itself as well; mkpath() on the next line brings it back as the
        // parent of config. The autostart folder and installed entry of the previous case go with
        // it.
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(config());
        // Old settings waiting for the migration tool, and current ones.
        QFile store(config() + QStringLiteral("/Hoskel.conf"));
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write("[Quellin]\nInstall=Yes\nWexInterval=200\n[Zantor]\nSize=1\n");
    }

    // Help, version and wrong arguments: printed, ended, nothing touched.
    void answersAndTouchesNothing_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        // The expected texts are regular expressions, hence the escaped brackets. With the name
        // filled in, this matches "Usage: Zantor [options]".
        const QString usage = QStringLiteral("Usage: %1 \\[options\\]");
        const struct {
            const char *name;
            QString path;
        } programs[] = {{"Zantor", QStringLiteral(ZANTOR_PATH)},
                        {"KivRDel", QStringLiteral(KIVRDEL_PATH)},
                        {"KivRegM", QStringLiteral(KIVREGM_PATH)}};
        // Every program must answer these rows alike: 0 with the text on standard output, or 2
        // with the text on standard error, and no text on the other stream. A wrong argument wins
        // over --help and --version, whichever comes first.
        for (const auto &p : programs) {
            const QString name = QString::fromLatin1(p.name);
            const QString u = usage.arg(name);
            // newRow() returns a reference, which the lambda's deduced return type would turn into
            // a copy. Returning the address keeps the row itself, and each use below dereferences
            // it to add the columns.
            const auto row = [&](const char *what) {
                return &QTest::newRow(qPrintable(name + u' ' + QLatin1String(what)));
            };
            *row("--help") << p.path << QStringList{"--help"} << 0
                           << u + "\n.*\n\nOptions:\n  -h, --help .*--version"
                           << "^$";
            *row("-h") << p.path << QStringList{"-h"} << 0 << u << "^$";
            *row("--version") << p.path << QStringList{"--version"} << 0
                              << QString("^%1 1\\.\\d\\d\n$").arg(name) << "^$";
            *row("unknown option") << p.path << QStringList{"--frobnicate"} << 2 << "^$"
                                   << QString("^%1: Unknown option 'frobnicate'\\.\n%2\n"
                                              "Try '%1 --help'")
                                          .arg(name, u);
            *row("a word") << p.path << QStringList{"settings"} << 2 << "^$"
                           << QString("^%1: Unexpected argument 'settings'\\.\n%2").arg(name, u);
            *row("--version and a word")
                << p.path << QStringList{"--version", "extra"} << 2 << "^$"
                << QString("^%1: Unexpected argument 'extra'\\.\n%2").arg(name, u);
            *row("a word and --help") << p.path << QStringList{"extra", "--help"} << 2 << "^$"
                                      << QString("^%1: Unexpected argument 'extra'").arg(name);
            *row("help after a wrong option") << p.path << QStringList{"-x", "--help"} << 2 << "^$"
                                              << "Unknown option 'x'";
            // Qt's other options are not taken behind the user's back.
            *row("-style") << p.path << QStringList{"-style", "fusion"} << 2 << "^$"
                           << "Unknown option 'style'";
        }
        // The tools take no display option; the clock lists its two.
        QTest::newRow("KivRDel -platform")
            << programs[1].path << QStringList{"-platform", "offscreen"} << 2 << "^$"
            << "Unknown option 'platform'";
        // The two options must be listed in this order, each with the toolkit's single-dash
        // spelling in its description.
        QTest::newRow("Zantor help lists -platform and -display")
            << programs[0].path << QStringList{"--help"} << 0
            << "--platform <name> .*-platform.*\n  --display <display> .*-display"
            << "^$";
        // The bar is escaped; unescaped it would mean "or", and either half of the text would be
        // enough to match.
        QTest::newRow("Zantor help lists --autostart")
            << programs[0].path << QStringList{"--help"} << 0 << "--autostart <on\\|off>"
            << "^$";
        QTest::newRow("Zantor --autostart without a value")
            << programs[0].path << QStringList{"--autostart"} << 2 << "^$"
            << "Missing value after '--autostart'";
        QTest::newRow("Zantor --autostart maybe")
            << programs[0].path << QStringList{"--autostart", "maybe"} << 2 << "^$"
            << "--autostart takes on or off, not 'maybe'";
        // The value is valid here and an entry is installed, so the unchanged snapshot shows that
        // the whole command line is checked before anything is created.
        QTest::newRow("Zantor --autostart on and a word")
            << programs[0].path << QStringList{"--autostart", "on", "now"} << 2 << "^$"
            << "Unexpected argument 'now'";
    }

    void answersAndTouchesNothing()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // With an entry ready to be copied, a program that wrongly went on to switch autostart on
        // would leave a new file for the snapshot to catch.
        installEntry("[Desktop Entry]\nType=Application\nName=x\nExec=Zantor\n");

        const QStringList before = snapshot();
        const Run r = run(program, arguments);
        QCOMPARE(r.status, status);
        // Help runs over many lines, so ".*" has to cross line breaks. Multiline mode stays off:
        // "^" matches only at the start of the whole output.
        const auto dotAll = QRegularExpression::DotMatchesEverythingOption;
        QVERIFY2(QRegularExpression(out, dotAll).match(r.out).hasMatch(), qPrintable(r.out));
        QVERIFY2(QRegularExpression(err, dotAll).match(r.err).hasMatch(), qPrintable(r.err));
        QCOMPARE(snapshot(), before);
    }

    // The toolkit's -platform reaches the toolkit: an unknown plugin is its
    // error, not a usage error of ours.
    void platformOptionReachesToolkit()
    {
        const Run r = run(QStringLiteral(ZANTOR_PATH), {"-platform", "no-such-plugin"});
        // An abort in the toolkit arrives as -1 and passes here. The plugin name on standard error
        // is what rules out a program that never started.
        QVERIFY(r.status != 0 && r.status != 2);
        QVERIFY2(r.err.contains(QLatin1String("\"no-such-plugin\"")), qPrintable(r.err));
    }

    // --autostart: the copy of the installed entry appears, is replaced and
    // goes, and each time the program says which file it changed.
    void autostart()
    {
        const QByteArray entry("[Desktop Entry]\nType=Application\nName=Clock\nExec=Zantor\n");
        installEntry(entry);
        const QString clock = QStringLiteral(ZANTOR_PATH);

        // The runs build on each other: init() left no entry, so this one creates it, the next
        // replaces it, the third removes it and the last finds nothing.
        Run r = run(clock, {"--autostart", "on"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QLatin1String("Created ") + autostartEntry()), qPrintable(r.out));
        QCOMPARE(read(autostartEntry()), entry);

        // The installed entry must differ from the copy, or a run that left the old copy in place
        // would pass.
        installEntry(entry + "Comment=newer\n");
        r = run(clock, {"--autostart", "on"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QLatin1String("Replaced ") + autostartEntry()), qPrintable(r.out));
        QCOMPARE(read(autostartEntry()), entry + "Comment=newer\n");

        // The value joined with "=" must work like the separate word used above.
        r = run(clock, {"--autostart=off"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QLatin1String("Removed ") + autostartEntry()), qPrintable(r.out));
        QVERIFY(!QFile::exists(autostartEntry()));

        // Switching off what is already off is no error: status 0, with a message that says so.
        r = run(clock, {"--autostart", "off"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(autostartEntry() + QLatin1String(" does not exist")),
                 qPrintable(r.out));
    }

    // A symlink at the entry's place (planted, or left by a tool) is
    // replaced or removed itself: nothing is written where it leads, and
    // nothing outside the autostart folder changes.
    void autostartOverALink_data()
    {
        QTest::addColumn<bool>("targetExists"); // the link leads to a file, or nowhere
        QTest::addColumn<QString>("onOrOff");
        QTest::newRow("on, link to a private file") << true << "on";
        QTest::newRow("on, dangling link") << false << "on";
        QTest::newRow("off, link to a private file") << true << "off";
        QTest::newRow("off, dangling link") << false << "off";
    }
    void autostartOverALink()
    {
        QFETCH(bool, targetExists);
        QFETCH(QString, onOrOff);
        const QByteArray entry("[Desktop Entry]\nType=Application\nName=Clock\nExec=Zantor\n");
        installEntry(entry);
        const QString outside = m_home.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        const QString secret = outside + QStringLiteral("/secret");
        if (targetExists) {
            QFile f(secret);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("mine\n");
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
        QVERIFY(QDir().mkpath(config() + QStringLiteral("/autostart")));
        // link() makes the symlink even when its target is missing, which gives the dangling rows.
        QVERIFY(QFile::link(secret, autostartEntry()));

        const Run r = run(QStringLiteral(ZANTOR_PATH), {"--autostart", onOrOff});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QLatin1String("the link ") + autostartEntry()), qPrintable(r.out));
        const QFileInfo after(autostartEntry());
        // Asked before exists(), which follows links: a dangling link left in place would look
        // like a removed entry.
        QVERIFY(!after.isSymLink());
        if (onOrOff == u"on") {
            QCOMPARE(read(autostartEntry()), entry);
        } else {
            QVERIFY(!after.exists());
        }
        // Outside the folder, all is as it was.
        if (targetExists) {
            QCOMPARE(read(secret), QByteArray("mine\n"));
            // The file was set to owner read and write, so none of these bits may appear.
            const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                              | QFile::ReadOther | QFile::WriteOther
                                              | QFile::ExeOther;
            QCOMPARE(QFile::permissions(secret) & others, QFile::Permissions());
        } else {
            // Writing through the dangling link would have created this file.
            QVERIFY(!QFileInfo::exists(secret));
        }
        // Hidden files are listed as well, so a temporary file left behind in either folder fails
        // the test.
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 targetExists ? QStringList{"secret"} : QStringList{});
        QCOMPARE(QDir(config() + QStringLiteral("/autostart"))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 onOrOff == u"on" ? QStringList{"org.velmora.Zantor.desktop"} : QStringList{});
    }

    // Nothing installed to copy: an error, and no half-made entry.
    void autostartWithoutInstalledEntry()
    {
        const QStringList before = snapshot();
        const Run r = run(QStringLiteral(ZANTOR_PATH), {"--autostart", "on"});
        // 1 stands for a run that failed, apart from the 2 given for wrong arguments.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QLatin1String("org.velmora.Zantor.desktop")), qPrintable(r.err));
        QCOMPARE(snapshot(), before);
    }
};

// The guiless main creates a QCoreApplication, so the test itself runs without a display too.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
