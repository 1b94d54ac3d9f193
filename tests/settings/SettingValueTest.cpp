/*
 * Drives the conversions between stored text and numbers through QTest's table scheme. A slot
 * ending in _data declares columns and adds rows; the slot of the same name without the ending
 * then runs once per row and takes its cells with QFETCH. Text that is no number in range has to
 * give an empty optional, so the tests compare has_value() with a flag column before they look at
 * the number. The last pair goes the other way, from number to text and back.
 */
#include "settings/SettingValue.h"

#include <QTest>

// Stored texts as numbers: every text the programs write, and the texts only
// a person or an older version could have left there.
class SettingValueTest : public QObject {
    Q_OBJECT

private slots:
    void toInt16_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<int>("value");

        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("interval") << "83" << true << 83;
        QTest::newRow("negative") << "-300" << true << -300;
        QTest::newRow("largest") << "32767" << true << 32767;
        QTest::newRow("smallest") << "-32768" << true << -32768;
        // 2^15 does not fit: the result has to be empty, not wrapped to -32768 or held at 32767.
        QTest::newRow("one past largest") << "32768" << false << 0;
        QTest::newRow("one past smallest") << "-32769" << false << 0;
        // Thirty digits overflow 64 bits as well, so parsing in a wider type first does not get
        // round the limit.
        QTest::newRow("far too many digits") << "123456789012345678901234567890" << false << 0;
        QTest::newRow("leading zeros") << "0083" << true << 83;
        QTest::newRow("plus sign") << "+5" << true << 5;
        QTest::newRow("blanks around") << " 7 " << true << 7;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("word") << "abc" << false << 0;
        QTest::newRow("fraction") << "1.5" << false << 0;
        QTest::newRow("hexadecimal") << "0x10" << false << 0;
        QTest::newRow("group separator") << "1,000" << false << 0;
        QTest::newRow("blank inside") << "1 0" << false << 0;
        // Unicode counts this character as a digit with the value 1, but stored numbers take ASCII
        // digits.
        QTest::newRow("full-width digit") << QStringLiteral("１") << false << 0;
        QTest::newRow("trailing text") << "12abc" << false << 0;
    }
    void toInt16()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(int, value);
        const auto result = SettingValue::toInt16(text);
        // A failed QCOMPARE returns from the slot, so the optional is dereferenced below only if
        // it holds a number. The 0 in rejected rows is filler.
        QCOMPARE(result.has_value(), isNumber);
        if (isNumber)
            QCOMPARE(int(*result), value);
    }

    // Window coordinates: beyond 16 bits is fine, beyond 32 is not.
    void toInt32_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<qint64>("value");

        // The cells are wrapped in qint64 because a cell's type must match its column and the
        // QFETCH that takes it.
        QTest::newRow("off screen") << "-300" << true << qint64(-300);
        QTest::newRow("beyond 16 bits") << "40000" << true << qint64(40000);
        QTest::newRow("largest") << "2147483647" << true << qint64(2147483647);
        QTest::newRow("smallest") << "-2147483648" << true << qint64(-2147483648LL);
        QTest::newRow("one past largest") << "2147483648" << false << qint64(0);
        QTest::newRow("one past smallest") << "-2147483649" << false << qint64(0);
        QTest::newRow("word") << "left" << false << qint64(0);
    }
    void toInt32()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(qint64, value);
        const auto result = SettingValue::toInt32(text);
        QCOMPARE(result.has_value(), isNumber);
        if (isNumber)
            QCOMPARE(qint64(*result), value);
    }

    void fromNumberIsTheStoredForm_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("negative") << qint64(-300) << "-300";
        QTest::newRow("positive has no sign") << qint64(1335) << "1335";
    }
    void fromNumberIsTheStoredForm()
    {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(SettingValue::fromNumber(value), text);
        // The way back closes the circle: 1335 becomes "1335", and that text must read as 1335
        // again.
        QCOMPARE(qint64(*SettingValue::toInt32(text)), value);
    }
};

QTEST_APPLESS_MAIN(SettingValueTest)
#include "SettingValueTest.moc"
