/*
 * Builds windows on fakes and asks Qt's accessibility layer what it would report for them. Data
 * functions supply the window names as rows, AllWindows::make() turns a name into a widget, and
 * nameOf() reads the accessible name that the checks work on. Findings about controls are gathered
 * into lists before anything is verified, so one failure message can name several controls.
 */
#include "tests/desktop/AllWindows.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPushButton>
#include <QSet>

// What a screen reader is told: every control that can take the focus has
// a name, no two in one window share one, and each window says what it is.
class AccessibleNamesTest : public QObject {
    Q_OBJECT

    static QString nameOf(QWidget *w)
    {
        // A widget without an accessible interface gives the same empty string as one whose name
        // is blank, so callers treat both as nameless.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        return iface ? iface->text(QAccessible::Name).trimmed() : QString();
    }

private slots:
    void focusableControlsHaveNames_data() { AllWindows::addRows(); }
    void focusableControlsHaveNames()
    {
        QFETCH(QString, window);
        // Declared before the window and so destroyed after it: the fakes outlive the widget made
        // on them.
        AllWindows all;
        const std::unique_ptr<QWidget> w = all.make(window);
        QVERIFY(w);

        QStringList missing;
        QHash<QString, QString> byName;
        QStringList twice;
        for (QWidget *child : w->findChildren<QWidget *>()) {
            // isVisibleTo() asks whether the child would show if the window did, so the window
            // itself need not be on screen.
            if (child->focusPolicy() == Qt::NoFocus || !child->isVisibleTo(w.get()))
                continue;
            const QString id = QStringLiteral("%1 \"%2\"")
                                   .arg(QString::fromLatin1(child->metaObject()->className()),
                                        child->objectName());
            const QString name = nameOf(child);
            if (name.isEmpty()) {
                missing << id;
                continue;
            }
            // insert() replaces the earlier entry, so with three controls A, B and C of one name
            // the list holds "A and B" and "B and C".
            if (byName.contains(name))
                twice << QStringLiteral("%1 and %2: %3").arg(byName[name], id, name);
            byName.insert(name, id);
        }
        QVERIFY2(missing.isEmpty(), qPrintable("no name: " + missing.join(u", ")));
        QVERIFY2(twice.isEmpty(), qPrintable("one name for two: " + twice.join(u", ")));
    }

    void windowRoles_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("role");
        // The names must match those AllWindows::make() compares with, since any other gives null.
        QTest::newRow("ClockForm") << "ClockForm" << int(QAccessible::Window);
        for (const char *dialog :
             {"SetTimeSignal", "SetLedSpd", "VersionForm", "SoundFileDialog", "KivRDel Main"})
            QTest::newRow(dialog) << dialog << int(QAccessible::Dialog);
    }
    void windowRoles()
    {
        QFETCH(QString, window);
        QFETCH(int, role);
        AllWindows all;
        const std::unique_ptr<QWidget> w = all.make(window);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w.get());
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        QVERIFY(!iface->text(QAccessible::Name).isEmpty());
    }

    // The two テスト buttons read alike on screen; their names tell which
    // sound each one plays.
    void testButtonsTellTheirSound()
    {
        AllWindows all;
        const std::unique_ptr<QWidget> w = all.make(QStringLiteral("SetTimeSignal"));
        const QString beep = nameOf(w->findChild<QPushButton *>(QStringLiteral("cmdBeepTest")));
        const QString wave = nameOf(w->findChild<QPushButton *>(QStringLiteral("cmdWaveTest")));
        QVERIFY2(beep.contains(u"ビープ"), qPrintable(beep));
        QVERIFY2(wave.contains(u"WAVE"), qPrintable(wave));
    }
};

QTEST_MAIN(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
