#include "tests/support/ClockFixture.h"
#include "tests/support/FindByName.h"

#include <QAction>
#include <QTest>

// Where the window system does not tell the window's place (a Wayland
// compositor), none of the ways that store the place writes one: the place
// the window reads there is made up. The stored place stays, and so does
// position memory itself.
class PlaceUnknownTest : public QObject {
    Q_OBJECT
private slots:
    void storedPlaceStays_data()
    {
        QTest::addColumn<QString>("setPosition");
        QTest::addColumn<QString>("how");
        QTest::newRow("exit command") << "1"
                                      << "exit";
        QTest::newRow("close box") << "1"
                                   << "close";
        QTest::newRow("position memory switched on") << "0"
                                                     << "switch on";
    }
    void storedPlaceStays()
    {
        QFETCH(QString, setPosition);
        QFETCH(QString, how);
        ClockFixture f;
        f.windows.placeKnown = false;
        f.temp.put(QStringLiteral("Zantor"), {{"SetPosition", setPosition},
                                              {"SetPositionTop", "3000"},
                                              {"SetPositionLeft", "6000"}});
        ClockForm &form = f.load();
        form.move(-3, -30);
        if (how == u"exit")
            findByName<QAction>(&form, "mnuEXIT")->trigger();
        else if (how == u"close")
            form.close();
        else
            findByName<QAction>(&form, "mnuPosition")->trigger();
        QCOMPARE(f.stored("SetPositionTop"), QStringLiteral("3000"));
        QCOMPARE(f.stored("SetPositionLeft"), QStringLiteral("6000"));
        QCOMPARE(f.stored("SetPosition"), QStringLiteral("1"));
    }
};

QTEST_MAIN(PlaceUnknownTest)
#include "PlaceUnknownTest.moc"
