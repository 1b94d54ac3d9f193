#include "dialogs/ClockModule.h"
#include "dialogs/SetTimeSignal.h"
#include "dialogs/SoundFileDialog.h"
#include "dialogs/SoundFileInfo.h"
#include "layout/JapaneseFont.h"
#include "tests/support/FakeSoundPlayer.h"
#include "tests/support/FindByName.h"
#include "tests/support/TempStore.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeView>
#include <QtEndian>
#include <QtTest>
#include <sys/stat.h>

// The sound-file chooser: the folder it opens in, how it is set up, what it
// returns, and its preview pane.
class SoundFileChooserTest : public QObject {
    Q_OBJECT

    // A RIFF WAVE file: a format chunk, an optional extra chunk before the
    // data, |dataBytes| bytes of silence.
    static QByteArray wave(int tag, int channels, int rate, int bits, qint64 dataBytes,
                           bool extraChunk = false)
    {
        auto u16 = [](int v) {
            QByteArray b(2, 0);
            qToLittleEndian<quint16>(quint16(v), b.data());
            return b;
        };
        auto u32 = [](qint64 v) {
            QByteArray b(4, 0);
            qToLittleEndian<quint32>(quint32(v), b.data());
            return b;
        };
        const int block = channels * qMax(bits, 8) / 8;
        QByteArray body = "WAVE";
        body += "fmt " + u32(16) + u16(tag) + u16(channels) + u32(rate) + u32(qint64(rate) * block)
                + u16(block) + u16(bits);
        if (extraChunk)
            body += "LIST" + u32(3) + QByteArray(3, 'x') + QByteArray(1, 0); // odd, padded
        body += "data" + u32(dataBytes) + QByteArray(int(dataBytes), 0);
        return "RIFF" + u32(body.size()) + body;
    }

    static QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    QString filter() const
    {
        return QStringLiteral("Waveﾌｧｲﾙ(*.WAV)") + QChar(0) + QStringLiteral("*.wav") + QChar(0);
    }

    // The toolkit's file dialog keeps its column widths and the folders it
    // showed in the user's configuration. Every test starts as a user who
    // never opened it, and no test touches the real user's.
    QTemporaryDir m_config;

    // The preview pane's controls, found as a user's tools find them.
    struct Preview {
        explicit Preview(const SoundFileDialog &dialog)
            : name(findByName<QLabel>(&dialog, "previewName"))
            , length(findByName<QLabel>(&dialog, "previewLength"))
            , format(findByName<QLabel>(&dialog, "previewFormat"))
            , play(findByName<QPushButton>(&dialog, "previewPlay"))
        {}
        QLabel *name;
        QLabel *length;
        QLabel *format;
        QPushButton *play;
    };

    // Shows |path| in |dialog| as a user who types its name does: in the
    // file's folder, its name in the name box.
    static void select(SoundFileDialog &dialog, const QString &path)
    {
        const QFileInfo file(path);
        if (QDir(dialog.directory()) != file.absoluteDir())
            dialog.setDirectory(file.absolutePath());
        findByName<QLineEdit>(&dialog, "fileNameEdit")->setText(file.fileName());
    }

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path())); }
    void init() { QFile::remove(m_config.filePath(QStringLiteral("QtProject.conf"))); }
    void directoryOfPath_data();
    void directoryOfPath();
    void dialogIsSetUp();
    void filterMatchesEitherCase();
    void result_data();
    void result();
    void soundFileInfo_data();
    void soundFileInfo();
    void previewPane();
    void previewButtonFollowsTheSound_data();
    void previewButtonFollowsTheSound();
    void previewFollowsATypedName();
    void firstClickAfterATypedNamePlays();
    void paneKeepsItsWidth();
    void nothingIsCutOrWrapped_data();
    void nothingIsCutOrWrapped();
};

void SoundFileChooserTest::directoryOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result"); // "<cwd>" for the current directory

    const QString cwd = QStringLiteral("<cwd>");
    QTest::newRow("empty") << "" << cwd;
    QTest::newRow("no drive") << "chime.wav" << cwd;
    QTest::newRow("network path") << "\\\\server\\share\\chime.wav" << cwd;
    QTest::newRow(":") << ":" << cwd;
    QTest::newRow("folder") << "C:\\Sounds"
                            << "C:\\Sounds";
    QTest::newRow("folder with backslash") << "C:\\Sounds\\"
                                           << "C:\\Sounds\\";
    QTest::newRow("file") << "C:\\Sounds\\chime.wav"
                          << "C:\\Sounds";
    QTest::newRow("file in the root") << "C:\\chime.wav"
                                      << "C:";
    QTest::newRow("no backslash") << "C:chime.wav"
                                  << "";
    QTest::newRow("dotted folder with backslash") << "C:\\My.Sounds\\"
                                                  << "C:\\My.Sounds";
    QTest::newRow("dotted folder") << "C:\\My.Sounds"
                                   << "C:";
    // This system's absolute paths, "/" as the separator.
    QTest::newRow("/ file") << "/home/u/Sounds/chime.wav"
                            << "/home/u/Sounds";
    QTest::newRow("/ folder") << "/home/u/Sounds"
                              << "/home/u/Sounds";
    QTest::newRow("/ folder with slash") << "/home/u/Sounds/"
                                         << "/home/u/Sounds/";
    QTest::newRow("/ file in the root") << "/chime.wav"
                                        << "/";
    QTest::newRow("/ dotted folder") << "/home/u/.sounds"
                                     << "/home/u";
    QTest::newRow("/ with a colon in a name") << "/home/u/a:b/chime.wav"
                                              << "/home/u/a:b";
    QTest::newRow("relative with slashes") << "Sounds/chime.wav" << cwd;
    QTest::newRow("/ alone") << "/" << cwd;
}

void SoundFileChooserTest::directoryOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, result);
    if (result == QLatin1String("<cwd>"))
        result = QDir::toNativeSeparators(QDir::currentPath());
    QCOMPARE(ClockModule::DirectoryOfPath(path), result);
}

void SoundFileChooserTest::dialogIsSetUp()
{
    QTemporaryDir dir;
    FakeSoundPlayer sound;
    QWidget owner;
    struct Seen {
        QString title, folder;
        QWidget *owner = nullptr;
        bool own = false, hideDetails = false, pane = false;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        QFileDialog::AcceptMode accept = QFileDialog::AcceptSave;
        QStringList filters;
        QString selectedFilter;
    } seen;
    const QString twoPairs =
        filter() + QStringLiteral("すべて(*.*)") + QChar(0) + QStringLiteral("*.*") + QChar(0);
    ClockModule::ChooseSoundFile(&owner, twoPairs, dir.path(), sound, [&](QFileDialog &d) {
        seen.title = d.windowTitle();
        seen.folder = d.directory().absolutePath();
        seen.owner = d.parentWidget();
        seen.own = d.testOption(QFileDialog::DontUseNativeDialog);
        seen.hideDetails = d.testOption(QFileDialog::HideNameFilterDetails);
        seen.pane = d.findChild<QWidget *>(QStringLiteral("previewPane")) != nullptr;
        seen.mode = d.fileMode();
        seen.accept = d.acceptMode();
        seen.filters = d.nameFilters();
        seen.selectedFilter = d.selectedNameFilter();
        return false;
    });
    QCOMPARE(seen.title, QStringLiteral("サウンドファイルの指定"));
    QCOMPARE(seen.owner, &owner);
    QVERIFY(seen.own);
    QVERIFY(seen.pane);
    // Only existing files can be chosen.
    QCOMPARE(seen.mode, QFileDialog::ExistingFile);
    QCOMPARE(seen.accept, QFileDialog::AcceptOpen);
    QCOMPARE(seen.folder, QDir(dir.path()).absolutePath());
    // The first pair is selected; its description is shown as written.
    QCOMPARE(seen.filters.size(), 2);
    QVERIFY(seen.hideDetails);
    QCOMPARE(seen.selectedFilter, QStringLiteral("Waveﾌｧｲﾙ(*.WAV)"));
}

void SoundFileChooserTest::filterMatchesEitherCase()
{
    QTemporaryDir dir;
    for (const char *name : {"upper.WAV", "lower.wav", "mixed.Wav", "other.txt", "wav"})
        write(dir, QLatin1String(name), "x");
    FakeSoundPlayer sound;
    QStringList listed;
    ClockModule::ChooseSoundFile(nullptr, filter(), dir.path(), sound, [&](QFileDialog &d) {
        d.show();
        auto *list = d.findChild<QAbstractItemView *>(QStringLiteral("listView"));
        if (!list)
            return false;
        QAbstractItemModel *model = list->model();
        // The folder is read in the background.
        QDeadlineTimer deadline(5000);
        while (model->rowCount(list->rootIndex()) < 3 && !deadline.hasExpired())
            QTest::qWait(20);
        for (int r = 0; r < model->rowCount(list->rootIndex()); ++r)
            listed << model->index(r, 0, list->rootIndex()).data().toString();
        return false;
    });
    listed.sort();
    QCOMPARE(listed, QStringList({"lower.wav", "mixed.Wav", "upper.WAV"}));
}

void SoundFileChooserTest::result_data()
{
    QTest::addColumn<bool>("choose");
    QTest::addColumn<bool>("withTimeSignalDialog");
    QTest::addColumn<QString>("result"); // "<chosen>", or the expected text

    QTest::newRow("chosen") << true << true << "<chosen>";
    QTest::newRow("cancelled: the box's text") << false << true << "/typed/now.wav";
    QTest::newRow("cancelled, owner no time-signal dialog: empty") << false << false << "";
}

void SoundFileChooserTest::result()
{
    QFETCH(bool, choose);
    QFETCH(bool, withTimeSignalDialog);
    QFETCH(QString, result);

    QTemporaryDir dir;
    const QString chosen = write(dir, QStringLiteral("チャイム.wav"), wave(1, 1, 8000, 8, 80));
    TempStore temp;
    temp.put("Zantor", {{"SoundMode", "2"}, {"WaveFile", "/stored.wav"}});
    FakeSoundPlayer sound;
    SetTimeSignal timeSignal(temp.store, sound);
    // What the box holds at the moment of the cancel counts, not what was
    // stored.
    findByName<QLineEdit>(&timeSignal, "txtWaveFile")->setText(QStringLiteral("/typed/now.wav"));
    QWidget other;
    QWidget *owner = withTimeSignalDialog ? static_cast<QWidget *>(&timeSignal) : &other;
    if (!withTimeSignalDialog)
        timeSignal.hide();

    const QString got =
        ClockModule::ChooseSoundFile(owner, filter(), dir.path(), sound, [&](QFileDialog &d) {
            if (choose)
                d.selectFile(chosen);
            return choose;
        });
    QCOMPARE(got, result == QLatin1String("<chosen>") ? chosen : result);
}

void SoundFileChooserTest::soundFileInfo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("kind"); // "file", or a "fifo", a "folder", "missing" instead
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("length");

    const QString file = QStringLiteral("file");
    const QString unreadable = QStringLiteral("音声ファイルとして読めないため再生できません");
    QTest::newRow("PCM 16 bit stereo") << wave(1, 2, 44100, 16, 44100 * 4 * 3 / 2) << file << true
                                       << "PCM 16 ビット 44100 Hz ステレオ"
                                       << "1.50 秒";
    QTest::newRow("8 bit mono, a padded chunk before the data")
        << wave(1, 1, 8000, 8, 2000, true) << file << true << "PCM 8 ビット 8000 Hz モノラル"
        << "0.25 秒";
    QTest::newRow("24 bit") << wave(1, 2, 48000, 24, 48000 * 6) << file << true
                            << "PCM 24 ビット 48000 Hz ステレオ"
                            << "1.00 秒";
    QTest::newRow("float") << wave(3, 1, 48000, 32, 48000 * 4) << file << true
                           << "IEEE 浮動小数点 32 ビット 48000 Hz モノラル"
                           << "1.00 秒";
    QTest::newRow("mu-law, six channels")
        << wave(7, 6, 8000, 8, 8000 * 6) << file << true << "μ-law 8000 Hz 6 チャンネル"
        << "1.00 秒";
    // A file cut short plays only what it holds.
    QTest::newRow("cut short") << wave(1, 1, 8000, 8, 8000).left(44 + 4000) << file << true
                               << "PCM 8 ビット 8000 Hz モノラル"
                               << "0.50 秒";
    QTest::newRow("empty data chunk")
        << wave(1, 1, 8000, 8, 0) << file << true << "PCM 8 ビット 8000 Hz モノラル"
        << "0.00 秒";
    // What once showed as "-1 Hz".
    QTest::newRow("rate of -1") << wave(1, 1, -1, 16, 1000) << file << false << unreadable
                                << "不明";
    QTest::newRow("no data chunk")
        << wave(1, 1, 8000, 8, 0).left(36) << file << false << unreadable << "不明";
    QTest::newRow("not RIFF") << QByteArray("OggS........................") << file << false
                              << unreadable << "不明";
    QTest::newRow("empty") << QByteArray() << file << false << unreadable << "不明";
    const QString notAFile = QStringLiteral("通常のファイルではないため再生できません");
    QTest::newRow("FIFO") << QByteArray() << "fifo" << false << notAFile << "不明";
    QTest::newRow("folder") << QByteArray() << "folder" << false << notAFile << "不明";
    QTest::newRow("missing") << QByteArray() << "missing" << false
                             << "ファイルが見つからないため再生できません"
                             << "不明";
}

void SoundFileChooserTest::soundFileInfo()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kind);
    QFETCH(bool, valid);
    QFETCH(QString, format);
    QFETCH(QString, length);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.wav"));
    if (kind == QLatin1String("file"))
        write(dir, QStringLiteral("s.wav"), bytes);
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("s.wav")));
    // A FIFO without a writer must not hold the preview up.
    const SoundFileInfo info = SoundFileInfo::read(path);
    QCOMPARE(info.valid, valid);
    QCOMPARE(info.formatText(), format);
    QCOMPARE(info.durationText(), length);
}

void SoundFileChooserTest::previewPane()
{
    QTemporaryDir dir;
    const QString file = write(dir, QStringLiteral("chime.wav"), wave(1, 2, 22050, 16, 22050 * 4));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    FakeSoundPlayer sound;
    SoundFileDialog dialog(sound);
    const Preview preview(dialog);
    QVERIFY(!preview.play->isEnabled());

    // The facts come from a thread of their own.
    select(dialog, file);
    QTRY_COMPARE(preview.format->text(), QStringLiteral("PCM 16 ビット 22050 Hz ステレオ"));
    QCOMPARE(preview.name->text(), QStringLiteral("chime.wav"));
    QCOMPARE(preview.length->text(), QStringLiteral("1.00 秒"));
    QVERIFY(preview.play->isEnabled());

    // Play, then stop with the same button.
    preview.play->click();
    QCOMPARE(preview.play->text(), QStringLiteral("停止"));
    preview.play->click();
    QCOMPARE(preview.play->text(), QStringLiteral("再生"));
    QCOMPARE(sound.calls, QStringList({"play:" + file, "stop"}));

    // Moving to a folder, or closing the dialog, ends a preview that plays.
    preview.play->click();
    select(dialog, dir.filePath(QStringLiteral("folder")));
    QCOMPARE(preview.play->text(), QStringLiteral("再生"));
    QVERIFY(!preview.play->isEnabled());
    QCOMPARE(preview.name->text(), QString());
    select(dialog, file);
    QTRY_VERIFY(preview.play->isEnabled());
    preview.play->click();
    dialog.reject();
    QCOMPARE(sound.calls,
             QStringList({"play:" + file, "stop", "play:" + file, "stop", "play:" + file, "stop"}));

    // A closed dialog with no preview playing stops nothing of anybody else.
    sound.calls.clear();
    SoundFileDialog quiet(sound);
    quiet.reject();
    QVERIFY(sound.calls.isEmpty());
}

void SoundFileChooserTest::previewButtonFollowsTheSound_data()
{
    QTest::addColumn<int>("end"); // SoundPlayer::FileEnd
    QTest::newRow("played to its end") << int(SoundPlayer::FileEnd::Played);
    QTest::newRow("could not be played") << int(SoundPlayer::FileEnd::Failed);
}

// 再生 turns into 停止 while the file sounds, and back when the sound layer
// tells its end, however long the file: not after a length of its own.
void SoundFileChooserTest::previewButtonFollowsTheSound()
{
    QFETCH(int, end);
    QTemporaryDir dir;
    const QString file = write(dir, QStringLiteral("chime.wav"), wave(1, 1, 8000, 8, 80));
    FakeSoundPlayer sound;
    SoundFileDialog dialog(sound);
    const Preview preview(dialog);
    select(dialog, file);
    QTRY_VERIFY(preview.play->isEnabled());

    // Told before any play: nothing of the preview's.
    sound.finishFile();
    QCOMPARE(preview.play->text(), QStringLiteral("再生"));
    preview.play->click();
    QCOMPARE(preview.play->text(), QStringLiteral("停止"));
    sound.finishFile(SoundPlayer::FileEnd(end));
    QCOMPARE(preview.play->text(), QStringLiteral("再生"));
    // The next click plays again; no stop of a sound that is over.
    preview.play->click();
    QCOMPARE(preview.play->text(), QStringLiteral("停止"));
    QCOMPARE(sound.calls, QStringList({"play:" + file, "play:" + file}));
}

void SoundFileChooserTest::previewFollowsATypedName()
{
    QTemporaryDir dir;
    const QString file = write(dir, QStringLiteral("chime.wav"), wave(1, 1, 8000, 8, 8000));
    FakeSoundPlayer sound;
    SoundFileDialog dialog(sound);
    dialog.setDirectory(dir.path());
    const Preview preview(dialog);
    auto *nameBox = findByName<QLineEdit>(&dialog, "fileNameEdit");

    nameBox->setText(QStringLiteral("chime.wav"));
    QTRY_COMPARE(preview.length->text(), QStringLiteral("1.00 秒"));
    QCOMPARE(preview.name->text(), QStringLiteral("chime.wav"));
    QVERIFY(preview.play->isEnabled());
    // The same name again, as the dialog writes it when the file is
    // selected in the list: a preview that plays goes on.
    preview.play->click();
    nameBox->setText(QStringLiteral("chime.wav"));
    QCOMPARE(preview.play->text(), QStringLiteral("停止"));
    // A full path typed; then a name of no file, which ends the preview.
    nameBox->setText(file);
    QCOMPARE(preview.play->text(), QStringLiteral("停止"));
    nameBox->setText(QStringLiteral("chime.wavx"));
    QCOMPARE(preview.play->text(), QStringLiteral("再生"));
    QVERIFY(!preview.play->isEnabled());
    QTRY_COMPARE(preview.name->text(), QString());
    QCOMPARE(sound.calls, QStringList({"play:" + file, "stop"}));
}

// A name typed into the file-name box opens the box's list of matching
// names; the first click on 再生 plays the file, not only closes the list.
void SoundFileChooserTest::firstClickAfterATypedNamePlays()
{
    QTemporaryDir dir;
    const QString file = write(dir, QStringLiteral("chime.wav"), wave(1, 1, 8000, 8, 8000));
    write(dir, QStringLiteral("chime2.wav"), wave(1, 1, 8000, 8, 8000));
    FakeSoundPlayer sound;
    SoundFileDialog dialog(sound);
    dialog.setDirectory(dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *nameBox = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameBox && nameBox->completer());
    nameBox->setFocus();
    // The folder's names are loaded on a thread: until then nothing matches.
    QAbstractItemView *list = nameBox->completer()->popup();
    QDeadlineTimer loaded(10000);
    do {
        nameBox->clear();
        QTest::keyClicks(nameBox, QStringLiteral("chim"));
        QTest::qWait(20);
    } while (!list->isVisible() && !loaded.hasExpired());
    QVERIFY2(list->isVisible(), "the list of matching names did not open");
    QTest::keyClicks(nameBox, QStringLiteral("e.wav"));
    const Preview preview(dialog);
    QTRY_VERIFY(preview.play->isEnabled());
    // An open list takes the next click outside it for its own closing.
    QTRY_VERIFY2(!list->isVisible(), "the list stays open over a name that names a file");

    // On a display the click goes through the X server, as a user's does.
    if (QGuiApplication::platformName() == u"xcb") {
        const QPoint at = preview.play->mapToGlobal(preview.play->rect().center());
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(at.x()),
                           QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    } else {
        QTest::mouseClick(preview.play, Qt::LeftButton);
    }
    QTRY_COMPARE(sound.calls, QStringList{"play:" + file});
    QCOMPARE(preview.play->text(), QStringLiteral("停止"));
}

// Whatever the file shown, the preview pane keeps its width, and the list
// and the name box beside it keep their place.
void SoundFileChooserTest::paneKeepsItsWidth()
{
    QTemporaryDir dir;
    const QStringList files{
        write(dir, QStringLiteral("a.wav"), wave(1, 1, 8000, 8, 800)),
        write(dir, QStringLiteral("b.wav"), wave(3, 2, 192000, 32, 192000 * 8)),
        write(dir, QStringLiteral("c.wav"), QByteArray("RIFF, but not a sound at all")),
    };
    FakeSoundPlayer sound;
    SoundFileDialog dialog(sound);
    dialog.setDirectory(dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *pane = dialog.findChild<QWidget *>(QStringLiteral("previewPane"));
    auto *list = dialog.findChild<QWidget *>(QStringLiteral("stackedWidget"));
    auto *nameBox = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(pane && list && nameBox);
    const Preview preview(dialog);

    const QRect paneAt = pane->geometry();
    const QRect listAt = list->geometry();
    const QRect nameBoxAt = nameBox->geometry();
    for (const QString &file : files) {
        select(dialog, file);
        // Its facts shown, not that they are on their way.
        QTRY_COMPARE(preview.name->text(), QFileInfo(file).fileName());
        QTRY_VERIFY(!preview.length->text().isEmpty());
        QCoreApplication::sendPostedEvents(); // the layout's
        QCOMPARE(pane->geometry(), paneAt);
        QCOMPARE(list->geometry(), listAt);
        QCOMPARE(nameBox->geometry(), nameBoxAt);
        // The text whole inside the pane, on as many lines as it takes.
        QLabel *format = preview.format;
        QVERIFY2(format->geometry().right() < pane->contentsRect().right(),
                 qPrintable(format->text()));
        QVERIFY2(format->height() >= format->heightForWidth(format->width()),
                 qPrintable(format->text()));
    }
}

void SoundFileChooserTest::nothingIsCutOrWrapped_data()
{
    QTest::addColumn<qreal>("points"); // the size of the desktop's font
    QTest::addColumn<qint64>("bytes"); // of the file in the list
    QTest::newRow("9 points, 86.5 KiB") << 9.0 << qint64(86 * 1024 + 460);
    QTest::newRow("12 points, 86.5 KiB") << 12.0 << qint64(86 * 1024 + 460);
    QTest::newRow("9 points, 6.3 KiB") << 9.0 << qint64(6 * 1024 + 260);
}

void SoundFileChooserTest::nothingIsCutOrWrapped()
{
    QFETCH(qreal, points);
    QFETCH(qint64, bytes);
    // A file of 86.5 KiB in the detail view, a CD-quality format in the
    // preview: both as they are drawn, whole and on one line, in the
    // Japanese face the clock gives all its windows.
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    QApplication::setFont(JapaneseFont::label(points));
    QTemporaryDir dir;
    const QString file = write(dir, QStringLiteral("chime.wav"), wave(1, 2, 44100, 16, bytes - 44));
    FakeSoundPlayer sound;
    SoundFileDialog dialog(sound);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDirectory(dir.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(details && details->isVisible());
    QTRY_COMPARE(details->model()->rowCount(details->rootIndex()), 1);
    const QModelIndex size = details->model()->index(0, 1, details->rootIndex());
    QTRY_VERIFY(!size.data().toString().isEmpty());
    // The text, and the margin an item keeps on either side of it.
    const int margin = details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    const int needed =
        details->fontMetrics().horizontalAdvance(size.data().toString()) + 2 * margin;
    QTRY_VERIFY2(details->columnWidth(1) >= needed, qPrintable(QStringLiteral("%1: %2 pixels of %3")
                                                                   .arg(size.data().toString())
                                                                   .arg(details->columnWidth(1))
                                                                   .arg(needed)));
    // ... and inside the view as the dialog opens, not beyond its edge.
    QTRY_VERIFY2(details->viewport()->rect().contains(details->visualRect(size)),
                 qPrintable(size.data().toString()));

    select(dialog, file);
    const Preview preview(dialog);
    QLabel *format = preview.format;
    QTRY_VERIFY(!preview.length->text().isEmpty());
    const QFontMetrics metrics(format->font());
    QTRY_VERIFY2(metrics.horizontalAdvance(format->text()) <= format->contentsRect().width(),
                 qPrintable(format->text()));
    QVERIFY(format->height() < 2 * metrics.lineSpacing());
}

QTEST_MAIN(SoundFileChooserTest)
#include "tst_soundfilechooser.moc"
