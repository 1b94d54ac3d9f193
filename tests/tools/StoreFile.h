#pragma once

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QStringList>

// A store file as the tests see it: every section/key=value in it, sorted,
// read afresh from the file.
namespace StoreFile {

inline QStringList entries(const QString &file)
{
    if (!QFile::exists(file))
        return {QStringLiteral("<no file>")};
    QSettings settings(file, QSettings::IniFormat);
    QStringList result;
    for (const QString &key : settings.allKeys())
        result << key + u'=' + settings.value(key).toString();
    result.sort();
    return result;
}

inline void write(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace StoreFile
