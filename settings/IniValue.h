#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// How one value stands in the settings file.
//
// A value is taken as it is written. Only a value that begins and ends with
// a double quote (and has none unescaped between) is decoded, with the
// escapes earlier versions of the programs wrote in quoted values:
// \" \\ \' \? \a \b \f \n \r \t \v, \x and up to four hex digits, and up to
// three octal digits. A value is written in quotes only when it needs them:
// a blank at either end, a leading double quote, a backslash or a control
// character.
namespace IniValue {

QString decode(QByteArrayView raw);
// UTF-8 text as it is: a U+FEFF at its start stays (QString::fromUtf8 would
// take it for a byte-order mark and drop it; only the file's first bytes
// are one).
QString text(QByteArrayView utf8);
QByteArray encode(const QString &value);

} // namespace IniValue
