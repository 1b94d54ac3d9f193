#include "clock/ClockStyle.h"

#include <QApplication>
#include <QMenu>
#include <QStyleFactory>
#include <QTest>
#include <memory>

// The menu's toggles as the clock's style draws them over the toolkit's
// own styles: an item that is off looks like a plain command, one that is
// on carries a mark.
class TestClockStyle : public QObject {
    Q_OBJECT

private slots:
    void toggles_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("likePlain");

        for (const char *base : {"Fusion", "Windows"}) {
            QTest::addRow("%s, off", base) << base << false << true;
            QTest::addRow("%s, on", base) << base << true << false;
        }
    }
    void toggles()
    {
        QFETCH(QString, base);
        QFETCH(bool, checked);
        QFETCH(bool, likePlain);

        QStyle *baseStyle = QStyleFactory::create(base);
        QVERIFY2(baseStyle, qPrintable(base));
        const auto style = std::make_unique<ClockStyle>(baseStyle);
        QMenu menu;
        menu.setStyle(style.get());
        // The two rows compared lie between others, away from the frame.
        menu.addAction(QStringLiteral("時報設定"));
        QAction *plain = menu.addAction(QStringLiteral("位置保存"));
        QAction *toggle = menu.addAction(QStringLiteral("位置保存"));
        toggle->setCheckable(true);
        toggle->setChecked(checked);
        menu.addAction(QStringLiteral("時報設定"));
        menu.ensurePolished();
        menu.resize(menu.sizeHint());

        const QImage shown = menu.grab().toImage();
        const QRect plainRow = menu.actionGeometry(plain);
        const QRect toggleRow = menu.actionGeometry(toggle);
        QCOMPARE(toggleRow.size(), plainRow.size());
        QCOMPARE(shown.copy(toggleRow) == shown.copy(plainRow), likePlain);
    }
};

QTEST_MAIN(TestClockStyle)
#include "tst_clockstyle.moc"
