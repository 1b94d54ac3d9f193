#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The one place where stored texts become numbers.
//
// A stored number is accepted when, after blanks at either end are dropped,
// it is an optional "+" or "-" followed by decimal digits only, and its value
// fits the target type. Anything else ("abc", "1.5", "0x10", "", "40000" for
// a 16-bit value) is not a number: the reader then acts as if the key were
// absent and uses its own default.
namespace SettingValue {

std::optional<qint16> toInt16(QStringView text);
std::optional<qint32> toInt32(QStringView text);

// The stored form of a number: decimal digits, "-" before negative values.
QString fromNumber(qint64 value);
// The stored form of a flag: "1" on, "0" off.
QString fromFlag(bool on);

} // namespace SettingValue
