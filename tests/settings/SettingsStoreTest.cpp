#include "settings/SettingsStore.h"
#include "settings/SettingKey.h"
#include "settings/SettingValue.h"
#include "tests/support/TempStore.h"

#include <QFile>
#include <QTest>

namespace {

const QString App = QStringLiteral("Hoskel");

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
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
        QTest::addColumn<QString>("defaultValue");
        QTest::addColumn<QString>("expected");

        const QByteArray zantor = "[Zantor]\nSize=1\nWaveFile=\nKivInterval=500\n";
        QTest::newRow("no file") << QByteArray() << "Zantor"
                                 << "Size"
                                 << "0"
                                 << "0";
        QTest::newRow("no section") << QByteArray("[Other]\nSize=1\n") << "Zantor"
                                    << "Size"
                                    << "0"
                                    << "0";
        QTest::newRow("no key") << zantor << "Zantor"
                                << "Winpos"
                                << "0"
                                << "0";
        QTest::newRow("stored value") << zantor << "Zantor"
                                      << "Size"
                                      << "0"
                                      << "1";
        QTest::newRow("empty value is not the default") << zantor << "Zantor"
                                                        << "WaveFile"
                                                        << "0"
                                                        << "";
        QTest::newRow("other section's key") << zantor << "Quellin"
                                             << "KivInterval"
                                             << "83"
                                             << "83";
        QTest::newRow("unquoted comma and blank")
            << QByteArray("[Zantor]\nWaveFile=a, b\n") << "Zantor"
            << "WaveFile"
            << ""
            << "a, b";
        QTest::newRow("unquoted comma in a path")
            << QByteArray("[Zantor]\nWaveFile=/home/me/chime,2.wav\n") << "Zantor"
            << "WaveFile"
            << ""
            << "/home/me/chime,2.wav";
        QTest::newRow("quoted comma") << QByteArray("[Zantor]\nWaveFile=\"a, b\"\n") << "Zantor"
                                      << "WaveFile"
                                      << ""
                                      << "a, b";
        QTest::newRow("non-ASCII path")
            << QStringLiteral("[Zantor]\nWaveFile=/音/時報.wav\n").toUtf8() << "Zantor"
            << "WaveFile"
            << "" << QStringLiteral("/音/時報.wav");
    }
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, defaultValue);
        QFETCH(QString, expected);
        TempStore t;
        if (!file.isNull())
            writeFile(t.file(), file);
        QCOMPARE(t.store.readSetting(App, section, key, defaultValue), expected);
    }

    // Every write replaces one value and leaves everything else as it was.
    void write_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected"); // section/key=value after the write

        QTest::newRow("creates file and section") << QByteArray() << "Zantor"
                                                  << "Size"
                                                  << "1" << QStringList{"Zantor/Size=1"};
        QTest::newRow("creates section beside another")
            << QByteArray("[Quellin]\nInstall=Yes\n") << "Zantor"
            << "Winpos"
            << "1" << QStringList{"Quellin/Install=Yes", "Zantor/Winpos=1"};
        QTest::newRow("replaces value, keeps the others")
            << QByteArray("[Zantor]\nSize=1\nWinpos=0\n") << "Zantor"
            << "Size"
            << "0" << QStringList{"Zantor/Size=0", "Zantor/Winpos=0"};
        QTest::newRow("empty value") << QByteArray("[Zantor]\nWaveFile=/a.wav\n") << "Zantor"
                                     << "WaveFile"
                                     << "" << QStringList{"Zantor/WaveFile="};
        QTest::newRow("value with comma, equals and quote")
            << QByteArray() << "Zantor"
            << "WaveFile"
            << "/a, b=\"c\".wav" << QStringList{"Zantor/WaveFile=/a, b=\"c\".wav"};
        QTest::newRow("hand-written list elsewhere keeps its text")
            << QByteArray("[Zantor]\nWaveFile=a,b\n") << "Zantor"
            << "Size"
            << "1" << QStringList{"Zantor/WaveFile=a,b", "Zantor/Size=1"};
    }
    void write()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        TempStore t;
        if (!file.isNull())
            writeFile(t.file(), file);
        QCOMPARE(t.store.writeSetting(App, section, key, value), SettingsStore::Status::Ok);
        for (const QString &entry : expected) {
            const qsizetype slash = entry.indexOf(u'/');
            const qsizetype equals = entry.indexOf(u'=');
            QCOMPARE(t.get(entry.first(slash), entry.sliced(slash + 1, equals - slash - 1)),
                     entry.sliced(equals + 1));
        }
        // What a fresh reader sees, not what this process remembers.
        QSettings fresh(t.file(), QSettings::IniFormat);
        QCOMPARE(fresh.status(), QSettings::NoError);
        QCOMPARE(fresh.allKeys().size(), expected.size());
    }

    void deleteSection_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<SettingsStore::Status>("status");
        QTest::addColumn<QStringList>("remaining"); // section/key of what stays

        const QByteArray both = "[Quellin]\nInstall=Yes\nSize=1\n[Zantor]\nSize=1\n[Other]\nX=1\n";
        QTest::newRow("removes every key of it, keeps the rest")
            << both << "Quellin" << SettingsStore::Status::Ok
            << QStringList{"Zantor/Size", "Other/X"};
        QTest::newRow("missing section fails")
            << QByteArray("[Zantor]\nSize=1\n") << "Quellin" << SettingsStore::Status::NotFound
            << QStringList{"Zantor/Size"};
        QTest::newRow("no file at all fails")
            << QByteArray() << "Zantor" << SettingsStore::Status::NotFound << QStringList{};
        QTest::newRow("names are compared with letter case")
            << QByteArray("[Zantor]\nSize=1\n") << "zantor" << SettingsStore::Status::NotFound
            << QStringList{"Zantor/Size"};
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
        const QByteArray before = contents(t.file());
        QCOMPARE(t.store.deleteSection(App, section), status);
        if (status == SettingsStore::Status::NotFound)
            QCOMPARE(contents(t.file()), before); // nothing written
        QSettings fresh(t.file(), QSettings::IniFormat);
        QStringList keys = fresh.allKeys();
        keys.sort();
        remaining.sort();
        QCOMPARE(keys, remaining);
    }

    void afterDeleteReadsGiveDefaults()
    {
        TempStore t;
        for (const SettingKey &k :
             {Keys::Winpos, Keys::SetPosition, Keys::KivInterval, Keys::WaveFile, Keys::SoundMode})
            QCOMPARE(t.store.write(k, QStringLiteral("7")), SettingsStore::Status::Ok);
        QCOMPARE(t.store.deleteSection(Keys::Current), SettingsStore::Status::Ok);
        for (const SettingKey &k :
             {Keys::Winpos, Keys::SetPosition, Keys::KivInterval, Keys::WaveFile, Keys::SoundMode})
            QCOMPARE(t.store.read(k), QString(k.defaultValue));
        // A write after the delete brings the section back with only that key.
        QCOMPARE(t.store.write(Keys::Size, QStringLiteral("1")), SettingsStore::Status::Ok);
        QSettings fresh(t.file(), QSettings::IniFormat);
        QCOMPARE(fresh.allKeys(), QStringList{QStringLiteral("Zantor/Size")});
    }

    void offScreenCoordinateRoundTrip()
    {
        TempStore t;
        t.store.write(Keys::SetPositionLeft, SettingValue::fromNumber(-300));
        QVERIFY(contents(t.file()).contains("SetPositionLeft=-300\n"));
        QCOMPARE(t.store.read(Keys::SetPositionLeft), QStringLiteral("-300"));
        QCOMPARE(t.store.readInt32(Keys::SetPositionLeft), -300);
        QCOMPARE(t.store.readInt16(Keys::SetPositionLeft), qint16(-300));
    }

    // A stored text that is no number in range reads as the key's default.
    void numberReaders_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("asInt16");    // KivInterval, default 83
        QTest::addColumn<qint64>("asInt32"); // SetPositionTop, default 0

        QTest::newRow("number") << "500" << 500 << qint64(500);
        QTest::newRow("beyond 16 bits") << "40000" << 83 << qint64(40000);
        QTest::newRow("beyond 32 bits") << "3000000000" << 83 << qint64(0);
        QTest::newRow("word") << "fast" << 83 << qint64(0);
        QTest::newRow("empty") << "" << 83 << qint64(0);
    }
    void numberReaders()
    {
        QFETCH(QString, stored);
        QFETCH(int, asInt16);
        QFETCH(qint64, asInt32);
        TempStore t;
        t.put(QStringLiteral("Zantor"), {{QStringLiteral("KivInterval"), stored},
                                         {QStringLiteral("SetPositionTop"), stored}});
        if (!SettingValue::toInt32(stored))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SetPositionTop"));
        if (!SettingValue::toInt16(stored))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("KivInterval"));
        QCOMPARE(int(t.store.readInt16(Keys::KivInterval)), asInt16);
        QCOMPARE(qint64(t.store.readInt32(Keys::SetPositionTop)), asInt32);
    }

    // A store that cannot be written: the caller and the handler hear of it,
    // also as root (a folder below a plain file cannot be made by anyone).
    void failedWriteIsReported()
    {
        TempStore t;
        writeFile(t.dir.filePath(QStringLiteral("plain")), "x");
        SettingsStore store(t.dir.filePath(QStringLiteral("plain")));
        QList<SettingsStore::Status> heard;
        QString where;
        store.setFailureHandler([&](SettingsStore::Status s, const QString &location) {
            heard << s;
            where = location;
        });
        QCOMPARE(store.write(Keys::Size, QStringLiteral("1")), SettingsStore::Status::AccessError);
        QCOMPARE(heard, QList{SettingsStore::Status::AccessError});
        QCOMPARE(where, store.location());
        // Reads still answer with defaults.
        QCOMPARE(store.read(Keys::Size), QStringLiteral("0"));
    }

    void deletingMissingSectionIsNoFailureToReport()
    {
        TempStore t;
        int heard = 0;
        t.store.setFailureHandler([&](SettingsStore::Status, const QString &) { ++heard; });
        QCOMPARE(t.store.deleteSection(Keys::Old), SettingsStore::Status::NotFound);
        QCOMPARE(heard, 0);
    }
};

QTEST_APPLESS_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
