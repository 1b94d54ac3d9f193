#pragma once

#include <QString>

// Starting a program at login: a copy of its installed desktop entry in the
// user's autostart folder ($XDG_CONFIG_HOME/autostart).
class Autostart {
public:
    // |entryName| is the entry's file name, "org.example.App.desktop".
    explicit Autostart(const QString &entryName);

    // The entry in the autostart folder.
    QString autostartEntry() const;
    // The installed entry: beside the program (../share/applications), or
    // else in the desktop's data folders. Empty when there is none.
    QString installedEntry() const;

    // Creates or replaces the copy (on), or removes it (off). Returns a
    // sentence saying which file changed, or what went wrong; |ok| tells
    // which of the two it is. A symlink at the entry's place is replaced or
    // removed itself: nothing is written where it leads, so nothing outside
    // the autostart folder changes.
    QString enable(bool on, bool &ok) const;

private:
    QString m_entryName;
};
