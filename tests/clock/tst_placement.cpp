/*
 * Checks what the on-top and position toggles leave in the store and on their menu items, and when
 * the window's place is stored at the end. Each test builds a fresh store, window and pair of
 * actions and calls load() first. It then changes the store directly, which tells apart what the
 * placement remembers from load() and what it reads anew.
 */
#include "clock/Placement.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/TempStore.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QWidget>

// Always on top and position memory on a plain window.
class TestPlacement : public QObject {
    Q_OBJECT

    struct Window {
        TempStore temp;
        FakeWindowSystem windows;
        QWidget window;
        QAction onTop;
        QAction position;
        Placement placement{temp.store, windows, &window, {&onTop, &position}};
        // An action that is not checkable reports isChecked() as false, so without this no test
        // could see a mark.
        Window()
        {
            onTop.setCheckable(true);
            position.setCheckable(true);
        }
        QString stored(const char *key) const
        {
            return temp.get(QStringLiteral("Zantor"), QLatin1String(key));
        }
    };

private slots:
    void toggles_data();
    void toggles();
    void savesOnlyWhatStartUpAllows_data();
    void savesOnlyWhatStartUpAllows();
};

void TestPlacement::toggles_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("before"); // "" for no key
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("checked");

    QTest::newRow("on top: absent to on") << "Winpos"
                                          << ""
                                          << "1" << true;
    QTest::newRow("on top: on to off") << "Winpos"
                                       << "1"
                                       << "0" << false;
    // A stored number other than 0 and 1 is neither flipped nor replaced, and the item stays
    // unchecked.
    QTest::newRow("on top: 5 stays") << "Winpos"
                                     << "5"
                                     << "5" << false;
    QTest::newRow("memory: absent to on") << "SetPosition"
                                          << ""
                                          << "1" << true;
    QTest::newRow("memory: on to off") << "SetPosition"
                                       << "1"
                                       << "0" << false;
    QTest::newRow("memory: 2 stays") << "SetPosition"
                                     << "2"
                                     << "2" << false;
}

void TestPlacement::toggles()
{
    QFETCH(QString, key);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, checked);

    Window w;
    w.placement.load();
    // The value is stored after load(), so the toggle has to read it afresh: going by what load()
    // saw, with no key yet, the "on to off" rows would end at 1 instead of 0.
    if (!before.isEmpty())
        w.temp.put("Zantor", {{key, before}});
    const bool onTop = key == u"Winpos";
    if (onTop)
        w.placement.toggleOnTop();
    else
        w.placement.togglePosition();
    QCOMPARE(w.stored(key.toLatin1().constData()), after);
    QCOMPARE((onTop ? w.onTop : w.position).isChecked(), checked);
}

// The place is saved at the end only when memory was on at start, and
// never where the window system makes the place up.
void TestPlacement::savesOnlyWhatStartUpAllows_data()
{
    QTest::addColumn<QString>("memory");
    QTest::addColumn<bool>("placeKnown");
    QTest::addColumn<QString>("top");

    // The window's top, 40 pixels, is stored in twips at 15 to a pixel: 40 * 15 = 600. Its left,
    // 30, would give 450, so a mix-up of the two would show.
    QTest::newRow("memory on") << "1" << true << "600";
    QTest::newRow("memory off") << "0" << true << "<absent>";
    QTest::newRow("memory on, place unknown") << "1" << false << "<absent>";
}

void TestPlacement::savesOnlyWhatStartUpAllows()
{
    QFETCH(QString, memory);
    QFETCH(bool, placeKnown);
    QFETCH(QString, top);

    Window w;
    w.windows.placeKnown = placeKnown;
    w.temp.put("Zantor", {{"SetPosition", memory}});
    w.placement.load();
    QCOMPARE(w.position.isChecked(), memory == u"1");
    // With the section gone, save() can go only by what load() found, and a SetPositionTop read
    // below cannot be left over from before.
    w.temp.store.deleteSection(QLatin1StringView("Zantor"));
    w.window.move(30, 40);
    w.placement.save();
    QCOMPARE(w.stored("SetPositionTop"), top);
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
