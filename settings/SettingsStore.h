#pragma once

#include "settings/SettingKey.h"

#include <QString>
#include <functional>
#include <memory>

class QSettings;

// The per-user store of text settings, addressed by application, section and
// key. Nothing is cached here: every call opens the store afresh, so a value
// that another program wrote a moment ago is what the next read returns.
//
// On Linux the store of application "Hoskel" is the INI file
// $XDG_CONFIG_HOME/Hoskel.conf (~/.config/Hoskel.conf when XDG_CONFIG_HOME is
// unset), one [group] per section; on Windows it is the registry key
// HKEY_CURRENT_USER\Software\Hoskel.
//
// Several programs use the file at once. Every write or delete reads the file,
// changes it and writes it back as a whole (a new file renamed over the old
// one) while holding a lock that only such changes take, so a change never
// loses another program's change and a reader never sees half a file.
//
// A file that does not parse cleanly (lines QSettings cannot read, or text
// that is not UTF-8) would lose those lines on the next write. Before that
// happens the file is copied as it is to <file>.damaged (or .damaged-2, ...),
// and the user can be told where.
class SettingsStore {
public:
    enum class Status {
        Ok,
        NotFound,    // deleteSection: there was no such section
        AccessError, // the store could not be read or written
        FormatError, // the store could be read but not all of it parsed
    };

    // The user's own store.
    SettingsStore();
    // A store kept as <folder>/<application>.conf.
    explicit SettingsStore(const QString &folder);

    // The value exactly as stored, also when empty; |defaultValue| when the
    // application, section or key does not exist.
    QString readSetting(const QString &application, const QString &section, const QString &key,
                        const QString &defaultValue) const;
    // Stores |value|, creating the application and the section as needed.
    Status writeSetting(const QString &application, const QString &section, const QString &key,
                        const QString &value);
    // Removes the section with every key in it; NotFound when it is missing.
    Status deleteSection(const QString &application, const QString &section);

    // The same three, for the keys of the table in SettingKey.h.
    QString read(const SettingKey &key) const;
    Status write(const SettingKey &key, const QString &value);
    Status deleteSection(QLatin1StringView section);

    // A stored number as a 16-bit value; the key's default when the stored
    // text is not a whole number in range (reported once per read on stderr).
    qint16 readInt16(const SettingKey &key) const;
    // The same for values that may exceed 16 bits (window coordinates).
    qint32 readInt32(const SettingKey &key) const;

    // Called whenever a write or a delete fails (not for NotFound), with the
    // status and the store's location, so that a program can tell its user.
    using FailureHandler = std::function<void(Status status, const QString &location)>;
    void setFailureHandler(FailureHandler handler);

    // Called when a write or a delete found a file that did not parse cleanly
    // and kept a copy of it at |copy| before writing over it.
    using DamageHandler = std::function<void(const QString &location, const QString &copy)>;
    void setDamageHandler(DamageHandler handler);

    // Whether the store of |application| can be read and parsed as it is now.
    // When it cannot be parsed cleanly (FormatError) a copy of it is kept at
    // once, see damagedCopy().
    Status check(const QString &application = Keys::Application) const;
    // Where the store of |application| lives, for messages to the user.
    QString location(const QString &application = Keys::Application) const;
    // Where this object last kept a copy of a damaged file; empty when it
    // never had to.
    QString damagedCopy() const { return m_damagedCopy; }

private:
    std::unique_ptr<QSettings> open(const QString &application) const;
    template <typename Edit> Status change(const QString &application, Edit edit);
    QString keepCopyIfDamaged(const QString &file, Status parsed) const;
    Status reported(Status status, const QString &location) const;

    QString m_folder;
    FailureHandler m_failureHandler;
    DamageHandler m_damageHandler;
    mutable QString m_damagedCopy;
};
