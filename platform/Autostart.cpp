#include "platform/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

Autostart::Autostart(const QString &entryName)
    : m_entryName(entryName)
{}

QString Autostart::autostartEntry() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/") + m_entryName;
}

QString Autostart::installedEntry() const
{
    const QString beside = QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../share/applications/") + m_entryName;
    if (QFileInfo(beside).isFile())
        return QFileInfo(beside).canonicalFilePath();
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("applications/") + m_entryName);
}

QString Autostart::enable(bool on, bool &ok) const
{
    const QString target = autostartEntry();
    ok = false;
    if (!on) {
        if (!QFileInfo::exists(target)) {
            ok = true;
            return QStringLiteral("Not started at login already: %1 does not exist.").arg(target);
        }
        if (!QFile::remove(target))
            return QStringLiteral("Cannot remove %1.").arg(target);
        ok = true;
        return QStringLiteral("Removed %1: not started at login any more.").arg(target);
    }

    const QString source = installedEntry();
    QFile in(source);
    if (source.isEmpty() || !in.open(QIODevice::ReadOnly))
        return QStringLiteral("No installed desktop entry %1 to copy; install the program first.")
            .arg(m_entryName);
    const QByteArray entry = in.readAll();

    const bool existed = QFileInfo::exists(target);
    QSaveFile out(target);
    if (!QDir().mkpath(QFileInfo(target).path()) || !out.open(QIODevice::WriteOnly)
        || out.write(entry) != entry.size() || !out.commit())
        return QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
    ok = true;
    return QStringLiteral("%1 %2 (a copy of %3): started at login from now on.")
        .arg(existed ? QStringLiteral("Replaced") : QStringLiteral("Created"), target, source);
}
