// Libraries opened on first use: a library is used only when it and every
// function asked of it are there, so a player can fall back instead of
// calling through a null pointer.
#include "platform/LoadedLibrary.h"

#include <QTest>
#include <cstring>
#include <unistd.h>

extern "C" {
// Declared here, found in no library.
int velmora_not_in_any_library(int);
}

namespace {

// clang-format off
#define C_FUNCTIONS(F) \
    F(strlen) \
    F(getpid)
#define PARTLY_MISSING(F) \
    F(velmora_not_in_any_library) \
    F(strlen)
// clang-format on
VELMORA_LOADED_LIBRARY(C, "libc.so.6", C_FUNCTIONS)
VELMORA_LOADED_LIBRARY(PartlyMissing, "libc.so.6", PARTLY_MISSING)
VELMORA_LOADED_LIBRARY(Missing, "libvelmora-no-such-library.so.0", C_FUNCTIONS)

using Load = bool (*)();

} // namespace

class TestLoadedLibrary : public QObject {
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void callsThrough();
};

void TestLoadedLibrary::load_data()
{
    QTest::addColumn<Load>("loader");
    QTest::addColumn<bool>("usable");
    QTest::newRow("library and functions there") << Load(&C::load) << true;
    QTest::newRow("a function missing") << Load(&PartlyMissing::load) << false;
    QTest::newRow("no such library") << Load(&Missing::load) << false;
}

void TestLoadedLibrary::load()
{
    QFETCH(Load, loader);
    QFETCH(bool, usable);
    QCOMPARE(loader(), usable);
    QCOMPARE(loader(), usable); // opened once, answered alike after
}

void TestLoadedLibrary::callsThrough()
{
    QVERIFY(C::load());
    QCOMPARE(C::strlen("lamp"), std::size_t(4));
    QCOMPARE(C::getpid(), ::getpid());
    QVERIFY(!Missing::load());
    QVERIFY(!Missing::strlen); // left null: nothing calls into a missing library
}

QTEST_MAIN(TestLoadedLibrary)
#include "tst_loadedlibrary.moc"
