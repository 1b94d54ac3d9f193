#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <unistd.h>

// File modes mean nothing to root. Tests of an unwritable store run the
// program under test as the unprivileged user "nobody" when they run as root.
namespace Unprivileged {

// What to put before a command to run it unprivileged: nothing when the test
// is not root; std::nullopt when it is root and cannot drop its rights.
inline std::optional<QStringList> prefix()
{
    if (::geteuid() != 0)
        return QStringList{};
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return std::nullopt;
    auto id = [](const char *option) {
        QProcess p;
        p.start(QStringLiteral("id"), {QString::fromLatin1(option), QStringLiteral("nobody")});
        p.waitForFinished(5000);
        return p.exitCode() == 0 ? QString::fromLatin1(p.readAll().trimmed()) : QString();
    };
    const QString uid = id("-u");
    const QString gid = id("-g");
    if (uid.isEmpty() || gid.isEmpty() || uid == u"0")
        return std::nullopt;
    return QStringList{setpriv, QStringLiteral("--reuid=") + uid, QStringLiteral("--regid=") + gid,
                       QStringLiteral("--clear-groups"), QStringLiteral("--")};
}

// Lets the unprivileged user into |folder| (a test's temporary home), which
// only its owner may enter as made.
inline void letIn(const QString &folder)
{
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadOther | QFile::ExeOther);
}

} // namespace Unprivileged
