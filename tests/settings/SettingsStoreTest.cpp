/*
 * Runs a settings store against real files in temporary folders. A test plants bytes, a link or
 * another kind of file at the store's place, calls reads, writes, deletes or grouped changes, and
 * then compares the returned status, the problem text and the exact bytes left on disk. Many slots
 * are table-driven, fed by the _data slot of the same name. Test bodies make their own TempStore,
 * so no file passes from one row to the next; the umask and two environment variables are changed
 * for the whole process and put back before anything is compared.
 */
#include "settings/SettingsStore.h"
#include "platform/StoreProblemText.h"
#include "settings/RegularFile.h"
#include "settings/SettingKey.h"
#include "settings/SettingValue.h"
#include "settings/StoreLock.h"
#include "tests/support/TempStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The program name for the calls that take section and key as text. Calls with a SettingKey do
// without it. The file name patterns below repeat it as Hoskel.conf.
const QString App = QStringLiteral("Hoskel");

// Replaces the whole file, so a test can plant a new state over an old one. The file is closed,
// and its bytes handed over, when f goes out of scope. A QVERIFY that fails here returns from this
// helper; the calling test goes on, already marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened gives a null array, which compares equal to an empty one. Where
// that difference matters, a test has to ask for the file's existence as well.
QByteArray contents(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Follows symlinks, so for a link this is the mode of the file it leads to. A missing file gives
// 0, which matches none of the modes the tests expect.
unsigned modeOf(const QString &path)
{
    struct stat st {};
    // The mask drops the file type and keeps the permission bits: 0100640 becomes 0640.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Gives bare names, not paths, so callers join them to the folder again. The star takes in
// whatever the store appends to keep the names apart.
QStringList copiesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("Hoskel.conf.damaged*")}, QDir::Files);
}

// Blocks every write of the store in |folder| until removed, also for root:
// the temporary file's name is taken by a folder that is not empty.
void blockWrites(const QString &folder)
{
    // The inner folder x is what keeps the name taken: neither unlink nor rmdir removes a folder
    // that has something in it.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/Hoskel.conf.tmp/x")));
}

// Takes away x together with the folder around it, after which the temporary file can be made
// again.
void unblockWrites(const QString &folder)
{
    QVERIFY(QDir(folder + QStringLiteral("/Hoskel.conf.tmp")).removeRecursively());
}

} // namespace

// The store on a temporary file: what reads give back, what writes and
// deletes leave behind, and how failures reach the caller.
class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    // Reads of a file as a person or an earlier run left it.
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // with the default "<default>"

        // WaveFile is present but has no value, while Winpos is missing. The two must read
        // differently: an empty text for the first, the default for the second.
        const QByteArray zantor = "[Zantor]\nSize=1\nWaveFile=\nKivInterval=500\n";
        // A null array means that read() plants no file at all; QByteArray("") would plant an
        // empty one.
        QTest::newRow("no file") << QByteArray() << "Zantor"
                                 << "Size"
                                 << "<default>";
        QTest::newRow("no section") << QByteArray("[Other]\nSize=1\n") << "Zantor"
                                    << "Size"
                                    << "<default>";
        QTest::newRow("no key") << zantor << "Zantor"
                                << "Winpos"
                                << "<default>";
        QTest::newRow("stored value") << zantor << "Zantor"
                                      << "Size"
                                      << "1";
        QTest::newRow("empty value is not the default") << zantor << "Zantor"
                                                        << "WaveFile"
                                                        << "";
        QTest::newRow("other section's key") << zantor << "Quellin"
                                             << "KivInterval"
                                             << "<default>";
        QTest::newRow("names with letter case") << zantor << "zantor"
                                                << "size"
                                                << "<default>";
        // Blanks are dropped inside the brackets, before the key and around the value, so "  Size
        // =  1 " is key Size with value 1.
        QTest::newRow("blanks around = and name")
            << QByteArray("[ Zantor ]\n  Size =  1 \n") << "Zantor"
            << "Size"
            << "1";
        QTest::newRow("comments and blank lines")
            << QByteArray("; my clock\n\n[Zantor]\n# Size=0\n;Size=2\n\nSize=1\n") << "Zantor"
            << "Size"
            << "1";
        QTest::newRow("comma and blank") << QByteArray("[Zantor]\nWaveFile=a, b\n") << "Zantor"
                                         << "WaveFile"
                                         << "a, b";
        QTest::newRow("semicolon is no comment in a value")
            << QByteArray("[Zantor]\nWaveFile=~/chimes/a;b.wav\n") << "Zantor"
            << "WaveFile"
            << "~/chimes/a;b.wav";
        QTest::newRow("quotes inside a value")
            << QByteArray("[Zantor]\nWaveFile=~/chimes/my \"q\" file.wav\n") << "Zantor"
            << "WaveFile"
            << "~/chimes/my \"q\" file.wav";
        // The file holds C:\new\test.wav without quotes. Were escapes decoded here, \n and \t
        // would turn into a line feed and a tab.
        QTest::newRow("backslashes are no escapes")
            << QByteArray("[Zantor]\nWaveFile=C:\\new\\test.wav\n") << "Zantor"
            << "WaveFile"
            << "C:\\new\\test.wav";
        // In QSettings' INI format a leading @ marks an encoded type; here it is an ordinary
        // character.
        QTest::newRow("@ is no syntax") << QByteArray("[Zantor]\nSize=@Variant(abc)\n") << "Zantor"
                                        << "Size"
                                        << "@Variant(abc)";
        QTest::newRow("quoted value is decoded")
            << QByteArray("[Zantor]\nWaveFile=\" a\\tb\\\\c\\\"d\\x41\\101 \"\n") << "Zantor"
            << "WaveFile"
            << " a\tb\\c\"dAA ";
        // The text begins and ends with a quote, but bare quotes stand in between. It is therefore
        // not one quoted value and is given back as it is.
        QTest::newRow("not quoted as a whole")
            << QByteArray("[Zantor]\nWaveFile=\"a\" \"b\"\n") << "Zantor"
            << "WaveFile"
            << "\"a\" \"b\"";
        QTest::newRow("duplicate key: the last one")
            << QByteArray("[Zantor]\nSize=1\nSize=0\n") << "Zantor"
            << "Size"
            << "0";
        // Both [Zantor] blocks count as one section, and the later Size=0 wins over the earlier
        // Size=1. The Size=5 between them belongs to Other.
        QTest::newRow("section twice: its last key")
            << QByteArray("[Zantor]\nSize=1\n[Other]\nSize=5\n[Zantor]\nSize=0\n") << "Zantor"
            << "Size"
            << "0";
        // The three bytes before the bracket must be skipped, or the first line would not begin
        // with [ and its header would be missed.
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[Zantor]\nSize=1\n") << "Zantor"
                                         << "Size"
                                         << "1";
        QTest::newRow("CRLF line ends")
            << QByteArray("[Zantor]\r\nSize=1\r\nWinpos=1\r\n") << "Zantor"
            << "Size"
            << "1";
        QTest::newRow("last line without an end") << QByteArray("[Zantor]\nSize=1") << "Zantor"
                                                  << "Size"
                                                  << "1";
        // "broken" has no equals sign and is no header. Reading passes over it and stays in the
        // section, so Size is still found.
        QTest::newRow("damaged line does not hide the rest")
            << QByteArray("[Zantor]\nbroken\nSize=1\n") << "Zantor"
            << "Size"
            << "1";
        QTest::newRow("non-ASCII path")
            << QStringLiteral("[Zantor]\nWaveFile=/音/時報.wav\n").toUtf8() << "Zantor"
            << "WaveFile" << QStringLiteral("/音/時報.wav");
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TempStore t;
        if (!file.isNull())
            writeFile(t.file(), file);
        // No row stores the text "<default>", so getting it back proves that the default was used,
        // and an empty stored value cannot be mistaken for it.
        QCOMPARE(t.store.readSetting(App, section, key, QStringLiteral("<default>")), expected);
    }

    // A change replaces, adds or removes only the lines it must; every other
    // byte of the file stays.
    void rewrite_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("change"); // "Section/Key=Value", or "-Section"
        QTest::addColumn<QByteArray>("after");

        // Blanks around the equals sign, a blank after Winpos=0, comments and empty lines are all
        // there on purpose: any tidying of untouched lines would show when the bytes are compared.
        const QByteArray commented = "; written by hand\n\n[Zantor]\n# the size\nSize = 1\n"
                                     "Winpos=0 \n\n; sounds\n[Other]\nX=a, b\n";
        QTest::newRow("new file") << QByteArray() << "Zantor/Size=1"
                                  << QByteArray("[Zantor]\nSize=1\n");
        // One byte differs in the result, the 1 that became 0. "Size = " keeps its blanks.
        QTest::newRow("replaces the value only, keeps key and blanks as written")
            << commented << "Zantor/Size=0"
            << QByteArray("; written by hand\n\n[Zantor]\n# the size\nSize = 0\n"
                          "Winpos=0 \n\n; sounds\n[Other]\nX=a, b\n");
        // The new line goes right behind "Winpos=0 " and not in front of [Other]; otherwise it
        // would land below "; sounds" and part that comment from the blank line above it.
        QTest::newRow("adds after the section's last key, before its blank and comment")
            << commented << "Zantor/SoundMode=2"
            << QByteArray("; written by hand\n\n[Zantor]\n# the size\nSize = 1\n"
                          "Winpos=0 \nSoundMode=2\n\n; sounds\n[Other]\nX=a, b\n");
        // An empty line is put between the old text and the new header. The "new file" row shows
        // that none is written when nothing comes before.
        QTest::newRow("adds a section at the end")
            << QByteArray("[Quellin]\nInstall=Yes\n") << "Zantor/Winpos=1"
            << QByteArray("[Quellin]\nInstall=Yes\n\n[Zantor]\nWinpos=1\n");
        // The missing line end is supplied first, or the two would run together as Size=1Winpos=1.
        QTest::newRow("last line without an end")
            << QByteArray("[Zantor]\nSize=1") << "Zantor/Winpos=1"
            << QByteArray("[Zantor]\nSize=1\nWinpos=1\n");
        QTest::newRow("CRLF kept and used for a new line")
            << QByteArray("[Zantor]\r\nSize=1\r\n") << "Zantor/Winpos=1"
            << QByteArray("[Zantor]\r\nSize=1\r\nWinpos=1\r\n");
        QTest::newRow("byte-order mark kept")
            << QByteArray("\xef\xbb\xbf[Zantor]\nSize=1\n") << "Zantor/Size=0"
            << QByteArray("\xef\xbb\xbf[Zantor]\nSize=0\n");
        // Reads take the last duplicate, so that is the line to change. Changing the first would
        // leave reads at 2.
        QTest::newRow("duplicates: the last changes, the others stay")
            << QByteArray("[Zantor]\nSize=1\n[Other]\nY=1\n[Zantor]\nSize=2\n") << "Zantor/Size=0"
            << QByteArray("[Zantor]\nSize=1\n[Other]\nY=1\n[Zantor]\nSize=0\n");
        // A value with backslashes is written in quotes with each backslash doubled, the form that
        // reads decode. See roundTrip for the other values that need quotes.
        QTest::newRow("value that needs quotes")
            << QByteArray("[Zantor]\n") << "Zantor/WaveFile=C:\\new\\test.wav"
            << QByteArray("[Zantor]\nWaveFile=\"C:\\\\new\\\\test.wav\"\n");
        // The quotes stand inside the value, not at its start, and it has no backslash, so the raw
        // text already reads back as itself.
        QTest::newRow("raw value with ; , = \" and @")
            << QByteArray("[Zantor]\n") << "Zantor/WaveFile=~/a;b, \"q\"=@x.wav"
            << QByteArray("[Zantor]\nWaveFile=~/a;b, \"q\"=@x.wav\n");
        // The header, its key and the empty line behind them go. "; old" stays although it stood
        // inside the deleted section, and now follows "; mine".
        QTest::newRow("delete keeps comments and the other sections")
            << QByteArray("; mine\n[Quellin]\n; old\nInstall=Yes\n\n[Zantor]\nSize=1\n"
                          "[Other]\nK=1\n")
            << "-Quellin" << QByteArray("; mine\n; old\n[Zantor]\nSize=1\n[Other]\nK=1\n");
        QTest::newRow("delete removes every header of the section")
            << QByteArray("[Zantor]\nSize=1\n[Other]\nK=1\n[Zantor]\nWinpos=1\n") << "-Zantor"
            << QByteArray("[Other]\nK=1\n");
        QTest::newRow("delete then write: one header at the end")
            << QByteArray("[Zantor]\nSize=1\n\n[Other]\nK=1\n") << "-Zantor"
            << QByteArray("[Other]\nK=1\n");
    }
    // Plants the file, makes the one change the row describes and compares every byte. The
    // mini-notation in the change column is taken apart here, so a new kind of change needs a
    // branch in this method.
    void rewrite()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, change);
        QFETCH(QByteArray, after);
        TempStore t;
        if (!before.isNull())
            writeFile(t.file(), before);
        if (change.startsWith(u'-')) {
            QCOMPARE(t.store.deleteSection(App, change.mid(1)), SettingsStore::Status::Ok);
        } else {
            // The first slash and the first equals sign divide the text; later ones belong to the
            // value. In "Zantor/WaveFile=~/a;b" they are at 6 and 15, so the key is the 15 - 6 - 1
            // = 8 characters from 7 on, and the value starts at 16.
            const qsizetype slash = change.indexOf(u'/');
            const qsizetype equals = change.indexOf(u'=');
            QCOMPARE(t.store.writeSetting(App, change.first(slash),
                                          change.sliced(slash + 1, equals - slash - 1),
                                          change.sliced(equals + 1)),
                     SettingsStore::Status::Ok);
        }
        QCOMPARE(t.bytes(), after);
        // None of the rows holds a damaged line, so a change must not leave a copy behind.
        QCOMPARE(copiesIn(t.dir.path()), QStringList{});
    }

    // Every value of the hand-edited file users reported, and what earlier
    // versions of the programs wrote for it: how that text reads now, and
    // that what the store writes for the value reads back as the value.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("earlier"); // as earlier versions wrote it
        QTest::addColumn<QString>("earlierReads");
        QTest::addColumn<QByteArray>("written"); // as the store writes it

        // A placeholder that roundTrip() replaces by the row's value. It marks the rows whose
        // earlier text already reads correctly.
        const QString same = QStringLiteral("<the value>");
        // The earlier text has quotes that the store finds needless. Both forms read the same, yet
        // the write still replaces the text by the plain form.
        QTest::newRow("path with ;") << "~/chimes/a;b.wav" << QByteArray("\"~/chimes/a;b.wav\"")
                                     << same << QByteArray("~/chimes/a;b.wav");
        // Escapes are decoded only within a value that is quoted as a whole. This earlier text is
        // not, so its backslashes come back as part of the path.
        QTest::newRow("path with quotes")
            << "~/chimes/my \"q\" file.wav" << QByteArray("~/chimes/my \\\"q\\\" file.wav")
            << "~/chimes/my \\\"q\\\" file.wav" << QByteArray("~/chimes/my \"q\" file.wav");
        QTest::newRow("backslashes")
            << "C:\\new\\test.wav" << QByteArray("C:\\\\new\\\\test.wav") << "C:\\\\new\\\\test.wav"
            << QByteArray("\"C:\\\\new\\\\test.wav\"");
        QTest::newRow("@Variant") << "@Variant(abc)" << QByteArray("@@Variant(abc)")
                                  << "@@Variant(abc)" << QByteArray("@Variant(abc)");
        QTest::newRow("@Invalid") << "@Invalid()" << QByteArray("@@Invalid()") << "@@Invalid()"
                                  << QByteArray("@Invalid()");
        QTest::newRow("comma") << "a, b" << QByteArray("\"a, b\"") << same << QByteArray("a, b");
        QTest::newRow("equals") << "x=y" << QByteArray("\"x=y\"") << same << QByteArray("x=y");
        // Reads drop blanks at either end of a raw value, so a value that has one there is written
        // in quotes.
        QTest::newRow("leading blank")
            << " lead" << QByteArray("\" lead\"") << same << QByteArray("\" lead\"");
        QTest::newRow("trailing blank")
            << "trail " << QByteArray("\"trail \"") << same << QByteArray("\"trail \"");
        // Written raw, the value would begin with a quote as a quoted value does. It is therefore
        // wrapped, and its own quote escaped.
        QTest::newRow("leading quote")
            << "\"start" << QByteArray("\\\"start") << "\\\"start" << QByteArray("\"\\\"start\"");
        QTest::newRow("tab") << "tab\there" << QByteArray("tab\\there") << "tab\\there"
                             << QByteArray("\"tab\\there\"");
        // The C++ literal is split because c is a hexadecimal digit and would be drawn into \x01.
        // The earlier text met the same trouble and escaped the c as \x63. The store writes the
        // octal form of three digits, \001, after which a plain c can follow.
        QTest::newRow("control character")
            << "\x01"
               "ctl"
            << QByteArray("\\x1\\x63tl") << "\\x1\\x63tl" << QByteArray("\"\\001ctl\"");
        QTest::newRow("non-ASCII")
            << QStringLiteral("/音/時報.wav") << QStringLiteral("/音/時報.wav").toUtf8() << same
            << QStringLiteral("/音/時報.wav").toUtf8();
        // U+FEFF is a byte-order mark at the start of the file only. Here it stands behind
        // "WaveFile=" and has to survive as a character of the value.
        QTest::newRow("leading U+FEFF") << QStringLiteral("\uFEFFchime.wav")
                                        << QByteArray("\xef\xbb\xbf"
                                                      "chime.wav")
                                        << same
                                        << QByteArray("\xef\xbb\xbf"
                                                      "chime.wav");
        // The backslash forces quotes and is doubled; the three bytes of U+FEFF follow the pair
        // unescaped. Decoding must consume exactly the two backslashes and leave those bytes
        // whole.
        QTest::newRow("U+FEFF after an escape")
            << QStringLiteral("\\\uFEFF") << QByteArray("\"\\\\\xef\xbb\xbf\"") << same
            << QByteArray("\"\\\\\xef\xbb\xbf\"");
        QTest::newRow("empty") << "" << QByteArray() << same << QByteArray();
        QTest::newRow("number") << "-300" << QByteArray("-300") << same << QByteArray("-300");
    }
    // The order matters: the earlier text is read first, because the write then replaces it.
    // Comparing bytes and value after the write shows that the store chose the expected form and
    // that it can read that form itself.
    void roundTrip()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, earlier);
        QFETCH(QString, earlierReads);
        QFETCH(QByteArray, written);
        if (earlierReads == u"<the value>")
            earlierReads = value;
        TempStore t;
        writeFile(t.file(), "[Zantor]\nWaveFile=" + earlier + '\n');
        QCOMPARE(t.store.read(Keys::WaveFile), earlierReads);
        QCOMPARE(t.store.write(Keys::WaveFile, value), SettingsStore::Status::Ok);
        QCOMPARE(t.bytes(), "[Zantor]\nWaveFile=" + written + '\n');
        QCOMPARE(t.store.read(Keys::WaveFile), value);
    }

    void deleteSection_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<SettingsStore::Status>("status");
        QTest::addColumn<QStringList>("remaining");

        // The key Size occurs in both sections, so a delete that went by key name alone would also
        // take it from Zantor.
        const QByteArray both = "[Quellin]\nInstall=Yes\nSize=1\n[Zantor]\nSize=1\n[Other]\nX=1\n";
        // entries() lists by name, Other before Zantor, although the file has them the other way
        // round.
        QTest::newRow("removes every key of it, keeps the rest")
            << both << "Quellin" << SettingsStore::Status::Ok
            << QStringList{"Other/X=1", "Zantor/Size=1"};
        QTest::newRow("missing section fails")
            << QByteArray("[Zantor]\nSize=1\n") << "Quellin" << SettingsStore::Status::NotFound
            << QStringList{"Zantor/Size=1"};
        // "<no file>" is what entries() gives when nothing is there. The failed delete must not
        // create an empty file either.
        QTest::newRow("no file at all fails")
            << QByteArray() << "Zantor" << SettingsStore::Status::NotFound
            << QStringList{"<no file>"};
        QTest::newRow("names are compared with letter case")
            << QByteArray("[Zantor]\nSize=1\n") << "zantor" << SettingsStore::Status::NotFound
            << QStringList{"Zantor/Size=1"};
    }
    void deleteSection()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(SettingsStore::Status, status);
        QFETCH(QStringList, remaining);
        TempStore t;
        if (!file.isNull())
            writeFile(t.file(), file);
        const QByteArray before = t.bytes();
        QCOMPARE(t.store.deleteSection(App, section), status);
        if (status == SettingsStore::Status::NotFound)
            QCOMPARE(t.bytes(), before); // nothing written
        QCOMPARE(t.entries(), remaining);
    }

    void afterDeleteReadsGiveDefaults()
    {
        TempStore t;
        // Held as plain SettingKey, keys whose typed get() gives different types fit into one
        // array, and the same loop can write and read them.
        const SettingKey keys[] = {Keys::Winpos, Keys::SetPosition, Keys::KivInterval,
                                   Keys::WaveFile, Keys::SoundMode};
        for (const SettingKey &k : keys)
            QCOMPARE(t.store.write(k, QStringLiteral("7")), SettingsStore::Status::Ok);
        // All five keys lie in this section, so one delete has to bring each of them back to its
        // own default.
        QCOMPARE(t.store.deleteSection(Keys::Current), SettingsStore::Status::Ok);
        for (const SettingKey &k : keys)
            QCOMPARE(t.store.read(k), k.defaultText());
        // A write after the delete brings the section back with only that key.
        QCOMPARE(t.store.writeNumber(Keys::Size, 1), SettingsStore::Status::Ok);
        QCOMPARE(t.entries(), QStringList{"Zantor/Size=1"});
    }

    // A flag or number as the programs use it: the key's kind, default and
    // range decide; whatever the store cannot give as stored is reported,
    // with the value used instead. The typed get() gives the same number,
    // and for a flag on, off, or neither for a number other than 1 and 0.
    void readNumber_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // "<absent>" for no key
        QTest::addColumn<int>("expected");
        // This is the tail of a regular expression that readNumber() puts behind the key's name.
        // The ".*" skips the wording between the stored text and the value used instead.
        QTest::addColumn<QString>("reported"); // empty when nothing is

        QTest::newRow("absent: the default") << "KivInterval"
                                             << "<absent>" << 83 << "";
        QTest::newRow("in range") << "KivInterval"
                                  << " 500 " << 500 << "";
        QTest::newRow("lowest bound") << "KivInterval"
                                      << "20" << 20 << "";
        // A number that can be parsed but lies outside 20 to 1000 moves to the nearer bound: 5
        // becomes 20, and 32767 becomes 1000 further down.
        QTest::newRow("below the range: the bound") << "KivInterval"
                                                    << "5" << 20 << "holds \"5\".*using 20";
        QTest::newRow("zero would stop the pendulum") << "KivInterval"
                                                      << "0" << 20 << "holds \"0\".*using 20";
        QTest::newRow("above the range: the bound")
            << "KivInterval"
            << "32767" << 1000 << "holds \"32767\".*using 1000";
        // 40000 is past 32767, so it does not parse as a 16-bit number at all. It is treated like
        // a word and gives the default 83, not the upper bound 1000.
        QTest::newRow("beyond 16 bits: the default")
            << "KivInterval"
            << "40000" << 83 << "holds \"40000\".*using 83";
        QTest::newRow("no number: the default") << "KivInterval"
                                                << "fast" << 83 << "holds \"fast\".*using 83";
        QTest::newRow("empty: the default") << "KivInterval"
                                            << "" << 83 << "holds \"\".*using 83";
        // Positions are parsed with 32 bits, so the 40000 that KivInterval refuses is accepted
        // here without a warning.
        QTest::newRow("position beyond 16 bits") << "SetPositionTop"
                                                 << "40000" << 40000 << "";
        QTest::newRow("position off screen") << "SetPositionLeft"
                                             << "-300" << -300 << "";
        // 3000000000 is greater than 2147483647 and so is no number for this key; its default 0 is
        // used.
        QTest::newRow("position beyond 32 bits")
            << "SetPositionTop"
            << "3000000000" << 0 << "holds \"3000000000\".*using 0";
        // 2 is a valid 16-bit number, so readNumber() passes it on and nothing is reported. Only
        // the typed get() has to say that it is neither on nor off.
        QTest::newRow("flag any 16-bit value: neither") << "Winpos"
                                                        << "2" << 2 << "";
        QTest::newRow("flag word: the default, off") << "Winpos"
                                                     << "yes" << 0 << "holds \"yes\".*using 0";
        QTest::newRow("flag absent: off") << "Winpos"
                                          << "<absent>" << 0 << "";
        QTest::newRow("flag 1: on") << "Winpos"
                                    << "1" << 1 << "";
        QTest::newRow("flag -1: neither") << "Winpos"
                                          << "-1" << -1 << "";
    }
    // Reads the same stored text twice, with readNumber() and with the typed get(), and expects
    // the same outcome and the same warning from both. Expected messages must be announced to
    // QTest before the reads that cause them.
    void readNumber()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, expected);
        QFETCH(QString, reported);
        // Rows name a key by its text, and this table leads from the text to the key. A row for a
        // further key needs an entry here, and a place among the branches at the end if its typed
        // result differs.
        const SettingKey table[] = {Keys::KivInterval, Keys::SetPositionTop, Keys::SetPositionLeft,
                                    Keys::Winpos};
        const SettingKey *k = std::find_if(std::begin(table), std::end(table),
                                           [&](const SettingKey &e) { return e.key == key; });
        QVERIFY(k != std::end(table));
        TempStore t;
        // For "<absent>" nothing is put, so the key is missing. That differs from the row that
        // stores an empty text, which is reported.
        if (stored != u"<absent>")
            t.put(QStringLiteral("Zantor"), {{key, stored}});
        // ignoreMessage does more than hide a message: the test fails if it does not arrive.
        // Announcing it twice therefore demands a warning from readNumber() and another from
        // get().
        if (!reported.isEmpty()) {
            // Once for each read.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(key + u' ' + reported));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(key + u' ' + reported));
        } else {
            // The pattern "." matches any warning with text in it, so a needless report fails the
            // row.
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        }
        QCOMPARE(t.store.readNumber(*k), expected);
        if (key == u"Winpos") {
            // The optional holds true for 1, false for 0 and nothing for other numbers such as 2
            // or -1. A stored "yes" falls back to 0 and so gives off, not neither.
            const std::optional<bool> flag = t.store.get(Keys::Winpos);
            QCOMPARE(flag ? (*flag ? "on" : "off") : "neither", expected == 1   ? "on"
                                                                : expected == 0 ? "off"
                                                                                : "neither");
        } else if (key == u"KivInterval") {
            QCOMPARE(int(t.store.get(Keys::KivInterval)), expected);
        } else {
            QCOMPARE(t.store.get(key == u"SetPositionTop" ? Keys::SetPositionTop
                                                          : Keys::SetPositionLeft),
                     expected);
        }
    }

    // What sits at the store's place decides before anything is read: only
    // a regular file of at most 1 MiB is, and nothing blocks.
    void fileKinds_data()
    {
        QTest::addColumn<QString>("kind");
        // The status of check() and that of a write are separate columns because they differ for
        // the large file: it cannot be read, yet a write succeeds by putting it aside.
        QTest::addColumn<SettingsStore::Status>("checked");
        QTest::addColumn<SettingsStore::Status>("written");
        QTest::addColumn<QString>("problem");

        // Opening a named pipe for reading normally waits until somebody opens it for writing.
        // Nobody does here, so a plain open would hang.
        QTest::newRow("FIFO") << "fifo" << SettingsStore::Status::AccessError
                              << SettingsStore::Status::AccessError << "名前付きパイプ";
        // /dev/zero yields bytes without end, so reading it whole would not finish. The kind must
        // be judged by what the link leads to, not by the link.
        QTest::newRow("link to /dev/zero") << "zero" << SettingsStore::Status::AccessError
                                           << SettingsStore::Status::AccessError << "デバイス";
        QTest::newRow("folder") << "folder" << SettingsStore::Status::AccessError
                                << SettingsStore::Status::AccessError << "フォルダー";
        QTest::newRow("socket") << "socket" << SettingsStore::Status::AccessError
                                << SettingsStore::Status::AccessError << "ソケット";
        QTest::newRow("larger than 1 MiB") << "large" << SettingsStore::Status::FormatError
                                           << SettingsStore::Status::Ok << "大きすぎます";
    }
    // Creates the row's kind of object at the store's place, then runs read, check and write
    // against it under one clock. Afterwards it looks at the folder to see that a refused object
    // was left alone, or that the large file was kept.
    void fileKinds()
    {
        QFETCH(QString, kind);
        QFETCH(SettingsStore::Status, checked);
        QFETCH(SettingsStore::Status, written);
        QFETCH(QString, problem);
        TempStore t;
        const QByteArray path = QFile::encodeName(t.file());
        QByteArray large;
        if (kind == u"fifo") {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (kind == u"zero") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), t.file()));
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkdir(t.file()));
        } else if (kind == u"socket") {
            // bind() is what creates the socket's entry in the folder. The entry stays after the
            // descriptor is closed, so nothing has to listen during the test.
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path is a short, fixed array. qstrncpy cuts at its size and puts a null byte at
            // the end.
            qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
            QCOMPARE(::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            ::close(s);
        } else {
            // The two lines take 16 bytes and the final line end 1, so the file is 17 bytes over
            // the limit. The filler is one long comment, which leaves the size as the only thing
            // to object to.
            large = "[Zantor]\nSize=1\n" + QByteArray(RegularFile::MaxBytes, ';') + '\n';
            writeFile(t.file(), large);
        }

        QElapsedTimer timer;
        timer.start();
        // The large file does hold Size=1, but the answer is still the default: a file over the
        // limit is not read in part.
        QCOMPARE(t.store.read(Keys::Size), QStringLiteral("0")); // as on a fresh store
        QCOMPARE(t.store.check(), checked);
        QVERIFY2(StoreProblemText::of(t.store.problem()).contains(problem),
                 qPrintable(StoreProblemText::of(t.store.problem())));
        QCOMPARE(t.store.writeNumber(Keys::Winpos, 1), written);
        QVERIFY2(timer.elapsed() < 10000, "blocked"); // not a timing goal: a hang
        if (kind == u"large") {
            // Kept whole beside it, then a fresh file.
            const QStringList copies = copiesIn(t.dir.path());
            // Read, check and write all met the same file, and together they may leave just one
            // copy.
            QCOMPARE(copies.size(), 1);
            QCOMPARE(contents(t.dir.filePath(copies[0])), large);
            // Size=1 is not carried over: the new store starts empty and gets the one key written.
            QCOMPARE(t.bytes(), QByteArray("[Zantor]\nWinpos=1\n"));
        } else {
            // The refused write must not have put a regular file in place of the pipe, folder or
            // socket, nor replaced the link to the device.
            QVERIFY(!QFileInfo(t.file()).isFile() || QFileInfo(t.file()).isSymLink());
            QCOMPARE(copiesIn(t.dir.path()), QStringList{});
        }
    }

    // A symlink at the store's place is followed only where the kernel's
    // rule for links in shared folders would follow it: the link is the
    // user's own, or its owner owns what it leads to. Root is not led into
    // writing over a file of the system's or another user's, and a file it
    // writes through keeps its owner and mode.
    void linksOfOthers_data()
    {
        QTest::addColumn<QString>("chain"); // owners: link, ..., file; "me", "other" or "none"
        QTest::addColumn<bool>("followed");

        QTest::newRow("no link, another user's file") << "other" << true;
        QTest::newRow("my link to my file") << "me me" << true;
        QTest::newRow("my link to another user's file") << "me other" << true;
        QTest::newRow("another user's link to their file") << "other other" << true;
        // The link's owner is neither me nor the owner of the file it leads to, so both conditions
        // fail.
        QTest::newRow("another user's link to my file") << "other me" << false;
        // With no file there is no owner to match. Following the link would create a file where
        // the other user chose.
        QTest::newRow("another user's dangling link") << "other none" << false;
        // The first link alone would pass. The second must be judged by itself, or a link of my
        // own would hide the one behind it.
        QTest::newRow("my link to another user's link to my file") << "me other me" << false;
    }
    // Builds the chain of owners as real files and links, then reads, checks and writes through
    // the store's place. A followed chain must change the file at its end and keep its attributes;
    // a refused one must leave both file and link as they were.
    void linksOfOthers()
    {
        QFETCH(QString, chain);
        QFETCH(bool, followed);
        const QStringList owners = chain.split(u' ');
        if (owners.contains(u"other") && ::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const uid_t other = 4242; // no such user needed: root can chown to any number
        // "none" does not get here: it can only stand last in a chain, and the uses below leave
        // that case out.
        auto ownerOf = [&](const QString &who) { return who == u"me" ? ::geteuid() : other; };
        TempStore t;
        // The file in a folder of its own, as /etc or another user's home.
        const QString elsewhere = t.dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(elsewhere));
        const QString real = elsewhere + QStringLiteral("/file");
        const QByteArray before = "[Zantor]\nSize=1\n";
        if (owners.last() != u"none") {
            writeFile(real, before);
            QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0640), 0);
            QCOMPARE(::chown(QFile::encodeName(real).constData(), ownerOf(owners.last()), 4343), 0);
        }
        // The links, from the store's place on, each to the next.
        QString next = real;
        // Built from the file backwards, because a link needs the path of its target. For "me
        // other me", i = 1 makes link1, owned by the other user, to the file; i = 0 then makes my
        // link at the store's place to link1. A chain of one name starts at -1 and makes no link.
        for (qsizetype i = owners.size() - 2; i >= 0; --i) {
            const QString link = i == 0 ? t.file() : elsewhere + QStringLiteral("/link%1").arg(i);
            QVERIFY(QFile::link(next, link));
            // lchown changes the owner of the link itself, where chown would go through to the
            // file. A group of -1 leaves the group as it is.
            QCOMPARE(::lchown(QFile::encodeName(link).constData(), ownerOf(owners[i]), gid_t(-1)),
                     0);
            next = link;
        }
        // Without a link the file itself has to lie at the store's place. A rename brings it there
        // with its owner and mode intact.
        if (owners.size() == 1)
            QVERIFY(QFile::rename(real, t.file()));
        const QString file = owners.size() == 1 ? t.file() : real;

        // The file says 1 and the default is 0, so the value alone tells whether the chain was
        // followed.
        QCOMPARE(t.store.read(Keys::Size), followed ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(t.store.check(),
                 followed ? SettingsStore::Status::Ok : SettingsStore::Status::AccessError);
        QCOMPARE(t.store.writeNumber(Keys::Size, 0),
                 followed ? SettingsStore::Status::Ok : SettingsStore::Status::AccessError);
        // Looks at the file's real path, not through the store's place, so that the result does
        // not depend on the links.
        struct stat st {};
        const bool exists = ::stat(QFile::encodeName(file).constData(), &st) == 0;
        if (followed) {
            // The bytes changed, but owner, group and mode must be those given above. A file made
            // anew would take them from the process that made it.
            QCOMPARE(contents(file), QByteArray("[Zantor]\nSize=0\n"));
            QCOMPARE(st.st_uid, ownerOf(owners.last()));
            QCOMPARE(st.st_gid, gid_t(4343));
            QCOMPARE(st.st_mode & 07777, 0640u);
        } else {
            // 4242 in the message is the number of the other user above; the two must be changed
            // together.
            QVERIFY2(
                StoreProblemText::of(t.store.problem()).contains(u"ほかのユーザー（UID 4242）"),
                qPrintable(StoreProblemText::of(t.store.problem())));
            // For a dangling link this checks that the refused write did not create the missing
            // target.
            QCOMPARE(exists, owners.last() != u"none");
            if (exists) {
                QCOMPARE(contents(file), before);
                QCOMPARE(st.st_uid, ownerOf(owners.last()));
            }
            QVERIFY(QFileInfo(t.file()).isSymLink());
        }
        QCOMPARE(copiesIn(t.dir.path()), QStringList{});
        // A copy could lie beside the link or beside the file it leads to, so both folders are
        // searched.
        QCOMPARE(copiesIn(elsewhere), QStringList{});
    }

    // A file of which no line reads as a settings line is some other file
    // (a link that leads to one, say): it is refused, with a message naming
    // it, and never written over, not even after a copy.
    void notASettingsFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("password file") << QByteArray("root:x:0:0:root:/root:/bin/bash\n"
                                                     "daemon:x:1:1:daemon:/usr/sbin:/bin/sh\n");
        // The length is given because the bytes contain nulls, at which a plain literal would end.
        // The literal is split after \x7f because E is a hexadecimal digit and would be read as
        // part of the escape.
        QTest::newRow("binary") << QByteArray("\x7f"
                                              "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0",
                                              20);
        // 20 bytes: the mark takes 2, and the nine characters of "[Zantor]" with its line end take
        // 2 each. Null bytes stand between the characters, so the line is no header to a reader of
        // UTF-8.
        QTest::newRow("UTF-16") << QByteArray("\xff\xfe[\0Z\0a\0n\0t\0o\0r\0]\0\n\0", 20);
        QTest::newRow("one line, no end") << QByteArray("just some words");
    }
    void notASettingsFile()
    {
        QFETCH(QByteArray, file);
        TempStore t;
        writeFile(t.file(), file);
        QStringList told;
        t.store.setFailureHandler(
            [&](SettingsStore::Status, const QString &location) { told << location; });
        // AccessError, not FormatError: a damaged settings file is copied and then written, while
        // a file of another sort must not be touched.
        QCOMPARE(t.store.check(), SettingsStore::Status::AccessError);
        QVERIFY2(StoreProblemText::of(t.store.problem()).contains(u"設定ファイルではありません"),
                 qPrintable(StoreProblemText::of(t.store.problem())));
        QCOMPARE(t.store.read(Keys::Size), QStringLiteral("0"));
        QCOMPARE(t.store.writeNumber(Keys::Size, 1), SettingsStore::Status::AccessError);
        QCOMPARE(t.store.deleteSection(Keys::Old), SettingsStore::Status::AccessError);
        // The write and the delete each tell the handler once. The check and the read before them
        // failed too, but do not call it.
        QCOMPARE(told, (QStringList{t.file(), t.file()}));
        QCOMPARE(t.bytes(), file);
        QCOMPARE(copiesIn(t.dir.path()), QStringList{});
    }

    // A change that would take the file past 1 MiB is not made: the file
    // stays as it was, every key still reads, and the caller is told why.
    void changePastTheLimit_data()
    {
        QTest::addColumn<QString>("change"); // "Key=Value", or two of them with " "
        QTest::newRow("a new key") << "Winpos=1";
        // /sounds/b.wav has 13 characters and /a.wav has 6, so the file would grow by 7 bytes
        // without gaining a line.
        QTest::newRow("a longer value") << "WaveFile=/sounds/b.wav";
        // Size=0 takes the place of Size=1 and would fit by itself. It must still not be written
        // when Winpos does not fit.
        QTest::newRow("two keys, the second past the limit") << "Size=0 Winpos=1";
    }
    void changePastTheLimit()
    {
        QFETCH(QString, change);
        TempStore t;
        // These lines take 33 bytes, ending in the semicolon that opens a comment. The comment is
        // filled with x up to one byte before the limit, and the line end takes that last byte.
        QByteArray full = "[Zantor]\nSize=1\nWaveFile=/a.wav\n;";
        full += QByteArray(RegularFile::MaxBytes - full.size() - 1, 'x') + '\n';
        QCOMPARE(full.size(), RegularFile::MaxBytes);
        writeFile(t.file(), full);
        // A file of exactly MaxBytes is still accepted; the limit itself is allowed.
        QCOMPARE(t.store.check(), SettingsStore::Status::Ok);

        QStringList told;
        t.store.setFailureHandler(
            [&](SettingsStore::Status, const QString &location) { told << location; });
        std::vector<SettingsStore::Entry> entries;
        // The change is divided at blanks, so a value in this table cannot contain one.
        for (const QString &pair : change.split(u' ')) {
            const QString key = pair.section(u'=', 0, 0);
            // The typed keys are converted to SettingKey so that the conditional has one type.
            // Binding the result to a const reference keeps the temporary alive for the rest of
            // the loop body.
            const SettingKey &k = key == u"Winpos" ? SettingKey(Keys::Winpos)
                                  : key == u"Size" ? SettingKey(Keys::Size)
                                                   : SettingKey(Keys::WaveFile);
            entries.push_back({k, pair.section(u'=', 1)});
        }
        // One pair goes through write() and two through writeTogether(), so the limit is tested on
        // both ways into the store.
        const SettingsStore::Status status = entries.size() == 1
                                                 ? t.store.write(entries[0].key, entries[0].value)
                                                 : t.store.writeTogether({entries[0], entries[1]});
        QCOMPARE(status, SettingsStore::Status::AccessError);
        QVERIFY2(StoreProblemText::of(t.store.problem()).contains(u"1 MiB"),
                 qPrintable(StoreProblemText::of(t.store.problem())));
        // One message for the whole change, also when it had two keys.
        QCOMPARE(told, QStringList{t.file()});
        QCOMPARE(t.bytes(), full);
        QCOMPARE(t.store.read(Keys::Size), QStringLiteral("1"));
        QCOMPARE(t.store.read(Keys::WaveFile), QStringLiteral("/a.wav"));
        // A change that keeps within the limit still goes through.
        QCOMPARE(t.store.writeNumber(Keys::Size, 0), SettingsStore::Status::Ok);
        // Replacing 1 by 0 adds no byte, so the file stays exactly at the limit and the write is
        // allowed.
        QCOMPARE(t.bytes().size(), RegularFile::MaxBytes);
    }

    // A file too large to be read is moved aside whole (a rename, so even a
    // huge one costs nothing), once, and a fresh store takes its place; the
    // user can be told where it went.
    void oversizedMovedAside_data()
    {
        QTest::addColumn<bool>("checkedFirst"); // as the programs do at start
        QTest::newRow("seen at start") << true;
        QTest::newRow("seen by a change") << false;
    }
    void oversizedMovedAside()
    {
        QFETCH(bool, checkedFirst);
        TempStore t;
        {
            // 20 GB, sparse: a copy would fill the disk.
            QFile f(t.file());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Zantor]\nSize=1\n");
            // 20 << 30 is 21474836480, more than 32 bits hold, hence the qint64. Growing a file
            // this way leaves a hole after the text; where the file system supports that, it takes
            // up next to no space.
            QVERIFY(f.resize(qint64(20) << 30));
        }
        QCOMPARE(::chmod(QFile::encodeName(t.file()).constData(), 0640), 0);
        // The inode number is noted now, because it shows afterwards whether the file was renamed
        // or copied.
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(t.file()).constData(), &before), 0);
        QStringList told;
        t.store.setDamageHandler(
            [&](const QString &location, const QString &copy) { told << location << copy; });

        // check() does the moving by itself: its status tells what was found, and afterwards
        // nothing is left at the store's place. The write below then meets an empty place.
        if (checkedFirst) {
            QCOMPARE(t.store.check(), SettingsStore::Status::FormatError);
            QVERIFY2(StoreProblemText::of(t.store.problem()).contains(u"大きすぎます"),
                     qPrintable(StoreProblemText::of(t.store.problem())));
            QVERIFY(!QFileInfo::exists(t.file()));
        }
        QCOMPARE(t.store.writeNumber(Keys::Winpos, 1), SettingsStore::Status::Ok);
        QCOMPARE(t.bytes(), QByteArray("[Zantor]\nWinpos=1\n"));
        // When the write itself moves the file, the new store takes over the 0640 set above. After
        // a check the old file is already gone from its place, so the row that checks first makes
        // no claim about the mode.
        if (!checkedFirst)
            QCOMPARE(modeOf(t.file()), 0640u); // in its place at once, as it was
        const QStringList copies = copiesIn(t.dir.path());
        QCOMPARE(copies.size(), 1);
        const QString moved = t.dir.filePath(copies[0]);
        QCOMPARE(t.store.damagedCopy(), moved);
        QVERIFY(t.store.damagedWasMoved());
        // The damage handler is called when a write moves the file, with the place and the new
        // path. When check() has done so, its caller learns it from the status and the handler
        // stays silent.
        QCOMPARE(told, checkedFirst ? QStringList{} : (QStringList{t.file(), moved}));
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(moved).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino); // the very file, not a copy
        QCOMPARE(after.st_size, before.st_size);
        // Once: the fresh store is sound.
        QCOMPARE(t.store.writeNumber(Keys::Size, 0), SettingsStore::Status::Ok);
        QCOMPARE(t.store.check(), SettingsStore::Status::Ok);
        // The same list as before: neither the further write nor the check has put anything else
        // aside.
        QCOMPARE(copiesIn(t.dir.path()), copies);
    }

    // The file is replaced as a whole, and keeps what the user gave it.
    void replaceKeepsModeAndLinks_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<unsigned>("mode");
        QTest::newRow("private file") << false << 0600u;
        QTest::newRow("group-readable file") << false << 0640u;
        QTest::newRow("link into a dotfile folder") << true << 0600u;
    }
    void replaceKeepsModeAndLinks()
    {
        QFETCH(bool, link);
        QFETCH(unsigned, mode);
        TempStore t;
        // The file that holds the bytes: in the linked rows it lies in dotfiles, and the store's
        // place holds only the link.
        const QString real =
            link ? t.dir.filePath(QStringLiteral("dotfiles/Hoskel.conf")) : t.file();
        QVERIFY(QDir().mkpath(QFileInfo(real).absolutePath()));
        writeFile(real, "[Zantor]\nSize=1\n");
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), mode), 0);
        // The link's target is relative and counts from the folder the link lies in, so a write
        // has to resolve it from there.
        if (link)
            QVERIFY(QFile::link(QStringLiteral("dotfiles/Hoskel.conf"), t.file()));
        QCOMPARE(t.store.writeNumber(Keys::Size, 0), SettingsStore::Status::Ok);
        // Renaming a new file onto the link would turn it into a regular file. The replacement
        // must happen where the link leads.
        QCOMPARE(QFileInfo(t.file()).isSymLink(), link);
        QCOMPARE(contents(real), QByteArray("[Zantor]\nSize=0\n"));
        QCOMPARE(modeOf(real), mode);
        // Hidden files are listed too, so that a temporary file left behind by the replacement
        // would be noticed. The store and its lock file are the two names allowed to remain.
        QStringList left =
            QDir(QFileInfo(real).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("Hoskel.conf"));
        left.removeAll(QStringLiteral("Hoskel.conf.lock"));
        QCOMPARE(left, QStringList{});
    }

    void newStoreGetsTheUmask()
    {
        TempStore t;
        // The umask belongs to the whole process, so it is put back before the first QCOMPARE: a
        // failing one returns at once and would leave 027 set for later tests. With it, 0666
        // becomes 0640.
        const mode_t old = ::umask(027);
        const auto status = t.store.writeNumber(Keys::Size, 1);
        ::umask(old);
        QCOMPARE(status, SettingsStore::Status::Ok);
        QCOMPARE(modeOf(t.file()), 0640u);
    }

    // A damaged file is copied before the first write over it: with its own
    // mode, under a name that is never taken, however many copies there are.
    void damagedCopies()
    {
        TempStore t;
        // The number in the broken line makes the bytes differ in each round, so every round is
        // new damage and needs its own copy. Going to 101 takes the names past two digits.
        for (int edit = 1; edit <= 101; ++edit) {
            const QByteArray damaged =
                "[Zantor]\nSize=1\nbroken " + QByteArray::number(edit) + '\n';
            writeFile(t.file(), damaged);
            QCOMPARE(::chmod(QFile::encodeName(t.file()).constData(), 0600), 0);
            QCOMPARE(t.store.writeNumber(Keys::Winpos, edit % 2), SettingsStore::Status::Ok);
            QCOMPARE(modeOf(t.store.damagedCopy()), 0600u);
            // Compared in each round, so a copy written over an earlier one or taken after the
            // change would show.
            QCOMPARE(contents(t.store.damagedCopy()), damaged);
        }
        QCOMPARE(copiesIn(t.dir.path()).size(), 101);
        // The write has dropped the broken line, which now exists only in the copy. Winpos is 1
        // because the last round was 101, an odd number.
        QCOMPARE(t.bytes(), QByteArray("[Zantor]\nSize=1\nWinpos=1\n"));
        // The same damage again is not copied again.
        writeFile(t.file(), "[Zantor]\nSize=1\nbroken 101\n");
        // The file is damaged and says so, but its bytes equal those of the last copy, so the
        // number of copies stays at 101.
        QCOMPARE(t.store.check(), SettingsStore::Status::FormatError);
        QCOMPARE(copiesIn(t.dir.path()).size(), 101);
    }

    void byteOrderMarkIsNoDamage()
    {
        TempStore t;
        writeFile(t.file(), "\xef\xbb\xbf[Zantor]\r\nSize=1\r\n");
        QCOMPARE(t.store.check(), SettingsStore::Status::Ok);
        QCOMPARE(t.store.writeNumber(Keys::Size, 0), SettingsStore::Status::Ok);
        // Both the mark and the CRLF ends stay; the digit is the only byte that changed.
        QCOMPARE(t.bytes(), QByteArray("\xef\xbb\xbf[Zantor]\r\nSize=0\r\n"));
        QCOMPARE(copiesIn(t.dir.path()), QStringList{});
    }

    // A byte-order mark is only what the file began with as read. A line of
    // its own that begins with U+FEFF keeps the character when a change
    // makes it the first line; without a mark before it, the next read
    // would take the character for one and the line would change meaning.
    void byteOrderMarkOnlyAtTheStart_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after"); // once Size is 0

        const QByteArray feff = "\xef\xbb\xbf";
        // A lone byte 0x80 is not valid UTF-8, so the change drops that line. The U+FEFF line
        // becomes the first, and a mark is put before it: the next read takes off the first three
        // bytes and leaves the second three to the line.
        QTest::newRow("damaged first line dropped")
            << "\x80 broken\n" + feff + "Key=1\n[Zantor]\nSize=1\n"
            << feff + feff + "Key=1\n[Zantor]\nSize=0\n";
        // Two damaged lines go here, and the one with the byte 0xff shows that CRLF ends do not
        // alter the rule.
        QTest::newRow("damaged lines dropped, CRLF")
            << "broken\r\n\xff\r\n" + feff + "Key=1\r\n[Zantor]\r\nSize=1\r\n"
            << feff + feff + "Key=1\r\n[Zantor]\r\nSize=0\r\n";
        // The file already has its mark, so the result has two U+FEFF as before and not a third.
        QTest::newRow("a mark, then a line that begins with one")
            << feff + feff + "Key=1\n[Zantor]\nSize=1\n"
            << feff + feff + "Key=1\n[Zantor]\nSize=0\n";
    }
    void byteOrderMarkOnlyAtTheStart()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        TempStore t;
        writeFile(t.file(), before);
        QCOMPARE(t.store.writeNumber(Keys::Size, 0), SettingsStore::Status::Ok);
        QCOMPARE(t.bytes(), after);
        // Read again, the line is what it was: the next change keeps it.
        QCOMPARE(t.store.writeNumber(Keys::Winpos, 1), SettingsStore::Status::Ok);
        // The first line of the expected text, up to its line feed, includes both U+FEFF. If the
        // second change had taken one away or added one, the start would differ.
        QVERIFY2(t.bytes().startsWith(after.first(after.indexOf('\n'))), t.bytes().constData());
    }

    // Only the user's own file: none of the system's folders is looked at.
    void noFallbacks()
    {
        // This folder plays the system's part and holds Winpos=1, while the user's folder has no
        // file. Falling back to it would therefore show as 1 and not as the default 0.
        TempStore system;
        writeFile(system.file(), "[Zantor]\nWinpos=1\nSize=1\n");
        TempStore user;
        const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
        const QByteArray oldDirs = qgetenv("XDG_CONFIG_DIRS");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(user.dir.path()));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system.dir.path()));
        // Made without a folder, the store takes its place from the environment, so the variables
        // must be set before this line.
        SettingsStore store;
        // The results are kept in locals so that the environment can be put back before the
        // comparisons. A failing QCOMPARE returns at once and would leave the changed folders to
        // later tests.
        const QString location = store.location();
        const QString winpos = store.read(Keys::Winpos);
        qputenv("XDG_CONFIG_HOME", oldHome);
        qputenv("XDG_CONFIG_DIRS", oldDirs);
        QCOMPARE(location, user.file());
        QCOMPARE(winpos, QStringLiteral("0"));
    }

    // A write that failed leaves the file as the authority: later reads give
    // what the file holds, and no later change writes the failed value.
    void failedWriteIsNeverWrittenLater()
    {
        TempStore t;
        writeFile(t.file(), "[Zantor]\nWinpos=0\n");
        blockWrites(t.dir.path());
        QCOMPARE(t.store.writeFlag(Keys::Winpos, true), SettingsStore::Status::AccessError);
        QCOMPARE(t.store.read(Keys::Winpos), QStringLiteral("0"));
        unblockWrites(t.dir.path());
        // Another key is written on purpose: a store that had kept the failed Winpos=1 in memory
        // would write it out along with Size.
        QCOMPARE(t.store.writeNumber(Keys::Size, 1), SettingsStore::Status::Ok);
        QCOMPARE(t.bytes(), QByteArray("[Zantor]\nWinpos=0\nSize=1\n"));
    }

    // Two keys that belong together go into one new file, or neither does.
    void pairedWrite()
    {
        TempStore t;
        QCOMPARE(t.store.writeTogether({{Keys::KivInterval, QStringLiteral("200")},
                                        {Keys::KivEnabled, QStringLiteral("1")}}),
                 SettingsStore::Status::Ok);
        // New keys appear in the order in which they were given.
        QCOMPARE(t.bytes(), QByteArray("[Zantor]\nKivInterval=200\nKivEnabled=1\n"));
        blockWrites(t.dir.path());
        QCOMPARE(t.store.writeTogether({{Keys::KivInterval, QStringLiteral("83")},
                                        {Keys::KivEnabled, QStringLiteral("0")}}),
                 SettingsStore::Status::AccessError);
        // Both keys must still hold their old values; one new and one old would be a state nobody
        // asked for.
        QCOMPARE(t.bytes(), QByteArray("[Zantor]\nKivInterval=200\nKivEnabled=1\n"));
    }

    // A change built step by step at run time: values and section deletes
    // in the order added, the same bytes as the steps made one at a time.
    void changeOfSeveralSteps_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<QStringList>("steps"); // "Section/Key=Value" or "-Section"
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("no file, two sections")
            << QByteArray() << QStringList{"Zantor/SoundMode=2", "Zantor/WaveFile=/a b.wav"}
            << QByteArray("[Zantor]\nSoundMode=2\nWaveFile=/a b.wav\n");
        QTest::newRow("carried over, then the old section goes")
            << QByteArray("; mine\n[Quellin]\nInstall=Yes\nSize=1\n[Zantor]\nSize=0\n")
            << QStringList{"Zantor/Size=1", "Zantor/Winpos=0", "-Quellin"}
            << QByteArray("; mine\n[Zantor]\nSize=1\nWinpos=0\n");
        // The order of the steps counts. The delete takes the old header away, so the later write
        // makes a new one behind [Other], with an empty line before it. The other way round, the
        // new value would be deleted too.
        QTest::newRow("deleted, then written anew")
            << QByteArray("[Zantor]\nSize=1\n[Other]\nK=1\n")
            << QStringList{"-Zantor", "Zantor/Size=0"}
            << QByteArray("[Other]\nK=1\n\n[Zantor]\nSize=0\n");
        // Within a Change a missing section is passed over and the result is Ok. The store's own
        // deleteSection() gives NotFound for the same case.
        QTest::newRow("a missing section has nothing to delete")
            << QByteArray("[Zantor]\nSize=1\n") << QStringList{"-Quellin", "Zantor/Size=0"}
            << QByteArray("[Zantor]\nSize=0\n");
        QTest::newRow("the same key twice: the last value")
            << QByteArray("[Zantor]\nSize=1\n") << QStringList{"Zantor/Size=0", "Zantor/Size=2"}
            << QByteArray("[Zantor]\nSize=2\n");
    }
    // Makes the same steps twice: gathered in one Change and applied at once, and as single calls
    // on a second store. Both files must end with the expected bytes, which ties apply() to the
    // behaviour of the single calls.
    void changeOfSeveralSteps()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, after);
        TempStore together;
        TempStore oneByOne;
        if (!before.isNull()) {
            writeFile(together.file(), before);
            writeFile(oneByOne.file(), before);
        }
        SettingsStore::Change change;
        for (const QString &step : steps) {
            if (step.startsWith(u'-')) {
                // Of the two sections, "-Zantor" is the one in use; any other delete step is taken
                // as the old one, so the table can name just these two.
                const QLatin1StringView section = step == u"-Zantor" ? Keys::Current : Keys::Old;
                change.deleteSection(section);
                // The status is not compared, because in the row with the missing section this
                // call gives NotFound, and that is expected.
                oneByOne.store.deleteSection(section);
                continue;
            }
            // The first section() call keeps everything behind the first slash, the second what
            // stands before the equals sign: "Zantor/WaveFile=/a b.wav" gives WaveFile, although
            // the value has a slash of its own.
            const QString key = step.section(u'/', 1).section(u'=', 0, 0);
            const QString value = step.section(u'=', 1);
            const SettingKey &k = key == u"Size"        ? SettingKey(Keys::Size)
                                  : key == u"Winpos"    ? SettingKey(Keys::Winpos)
                                  : key == u"SoundMode" ? SettingKey(Keys::SoundMode)
                                                        : SettingKey(Keys::WaveFile);
            change.write(k, value);
            QCOMPARE(oneByOne.store.write(k, value), SettingsStore::Status::Ok);
        }
        QCOMPARE(together.store.apply(change), SettingsStore::Status::Ok);
        QCOMPARE(oneByOne.bytes(), after);
        QCOMPARE(together.bytes(), after);
    }

    // A change that fails leaves every one of its steps unmade.
    void failedChangeMakesNoStep()
    {
        TempStore t;
        const QByteArray before("[Quellin]\nInstall=Yes\n[Zantor]\nSize=1\n");
        writeFile(t.file(), before);
        blockWrites(t.dir.path());
        SettingsStore::Change change;
        // One step would change a value and the other remove a section, so a change made in part
        // would show in either half of the file.
        change.write(Keys::Size, QStringLiteral("0")).deleteSection(Keys::Old);
        QCOMPARE(t.store.apply(change), SettingsStore::Status::AccessError);
        QCOMPARE(t.bytes(), before);
    }

    // The first write of a new user makes the folder, and the lock lives in
    // it from that first write on.
    void newFolderBeforeItsLock()
    {
        TempStore t;
        // Two levels are missing, a and b inside it. The lock file lies in the store's folder, so
        // both have to be made before the lock can be taken.
        const QString folder = t.dir.filePath(QStringLiteral("a/b"));
        SettingsStore store(folder);
        QCOMPARE(store.writeNumber(Keys::Size, 1), SettingsStore::Status::Ok);
        QVERIFY(QFileInfo::exists(StoreLock::lockFileOf(store.location())));
        QCOMPARE(store.read(Keys::Size), QStringLiteral("1"));
    }

    // A change works on the file as it is, even when another program replaced
    // it with one of the same size and the same time since this one read it.
    void changeWorksOnTheFileAsItIs()
    {
        TempStore t;
        writeFile(t.file(), "[Zantor]\nSize=1\n");
        // Noted before the file is replaced, to be given to the new one. Both texts have 16 bytes,
        // so size and time together cannot tell them apart.
        const QDateTime time = QFileInfo(t.file()).lastModified();
        // This read lets the store see Size=1. If the write below relied on what was read here, it
        // would bring the 1 back.
        QCOMPARE(t.store.read(Keys::Size), QStringLiteral("1"));
        writeFile(t.file(), "[Zantor]\nSize=0\n");
        {
            QFile f(t.file());
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Set after the new bytes are written and that file is closed, since writing would
            // move the time on again.
            QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        }
        QCOMPARE(t.store.writeFlag(Keys::Winpos, true), SettingsStore::Status::Ok);
        QCOMPARE(t.bytes(), QByteArray("[Zantor]\nSize=0\nWinpos=1\n"));
    }

    // A store that cannot be written: the caller and the handler hear of it,
    // also as root (a folder below a plain file cannot be made by anyone).
    void failedWriteIsReported()
    {
        TempStore t;
        writeFile(t.dir.filePath(QStringLiteral("plain")), "x");
        // The store's folder is the plain file made above, so its own file would have to lie below
        // something that is no folder.
        SettingsStore store(t.dir.filePath(QStringLiteral("plain")));
        QList<SettingsStore::Status> heard;
        QString where;
        store.setFailureHandler([&](SettingsStore::Status s, const QString &location) {
            heard << s;
            where = location;
        });
        QCOMPARE(store.writeNumber(Keys::Size, 1), SettingsStore::Status::AccessError);
        // The list must have exactly one element: the handler is called once, with the same status
        // that the caller gets.
        QCOMPARE(heard, QList{SettingsStore::Status::AccessError});
        QCOMPARE(where, store.location());
        QVERIFY(!store.problem().isNone());
        // Reads still answer with defaults.
        QCOMPARE(store.read(Keys::Size), QStringLiteral("0"));
    }

    void deletingMissingSectionIsNoFailureToReport()
    {
        TempStore t;
        int heard = 0;
        t.store.setFailureHandler([&](SettingsStore::Status, const QString &) { ++heard; });
        // NotFound still reaches the caller as the return value. The handler is for changes that
        // could not be made, and here there was nothing to change.
        QCOMPARE(t.store.deleteSection(Keys::Old), SettingsStore::Status::NotFound);
        QCOMPARE(heard, 0);
    }
};

QTEST_APPLESS_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
