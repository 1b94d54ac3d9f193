#pragma once

#include "tests/support/TempStore.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

// A store file as the tests see it: every section/key=value in it, sorted,
// read afresh from the file.
namespace StoreFile {

inline QStringList entries(const QString &file)
{
    return TempStore::entriesOf(file);
}

inline QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void write(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace StoreFile
