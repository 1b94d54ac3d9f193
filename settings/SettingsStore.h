#pragma once

#include "settings/SettingKey.h"
#include "settings/StoreProblem.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class IniDocument;
class StoreLock;

// The per-user store of text settings, addressed by application, section and
// key. Nothing is cached here: every call reads the file afresh, so a value
// that another program wrote a moment ago is what the next read returns, and
// what a write could not save is never written later by another change.
//
// The store of application "Hoskel" is the file
// $XDG_CONFIG_HOME/Hoskel.conf (~/.config/Hoskel.conf when XDG_CONFIG_HOME is
// unset), one [section] per section; no other file is ever read. Its format
// is IniDocument's. A change rewrites only the lines it changes: whatever
// else a person wrote into the file stays as it was.
//
// Several programs use the file at once. Every change reads the file,
// changes it and writes it back as a whole (a new file renamed over the old
// one) while holding StoreLock, so a change never loses another program's
// change and a reader never sees half a file.
//
// Only a regular file of at most 1 MiB is read. Something else at the
// store's place (a FIFO, a device, a folder, a link another user planted,
// see RegularFile) is refused at once, and so is a file of which no line
// reads as a settings line: it is some other file, never written over. A
// file with some lines that are not settings counts as damaged: before the
// first write over it, it is copied as it is to a file beside it (see
// RegularFile::keepCopy), and the user can be told where. A larger file is
// moved aside whole instead (RegularFile::moveAside), once, and the store
// starts afresh. A change that would make the file larger than 1 MiB is
// not made.
//
// A change whose lock is held by another program waits for it (at most
// StoreLock::GiveUpMs). A program with a window gives the store a waiter
// that keeps its events going meanwhile (setWaiter), so the window goes on
// while a change waits, and may ask for further changes meanwhile.
class SettingsStore {
public:
    enum class Status {
        Ok,
        NotFound,    // deleteSection: there was no such section
        AccessError, // the store could not be read or written
        FormatError, // the store could be read but is damaged
    };

    // One value of a change of several keys at once.
    struct Entry {
        SettingKey key;
        QString value;
    };

    // Several values and section deletes, made in one change: under one
    // lock, in the order they were added, and written as one new file, so
    // that either all of them reach the file or none does. A section delete
    // that finds no such section has nothing to do and is no failure.
    class Change {
    public:
        Change() = default;
        Change(std::initializer_list<Entry> entries);
        Change &write(const SettingKey &key, const QString &value);
        // A key of the table as the type its programs use; see set().
        Change &set(const FlagKey &key, bool on);
        Change &set(const Number16Key &key, qint16 value);
        Change &set(const Number32Key &key, qint32 value);
        Change &set(const TextKey &key, const QString &value);
        Change &deleteSection(QLatin1StringView section);
        bool isEmpty() const { return m_steps.isEmpty(); }

    private:
        friend class SettingsStore;
        struct Step {
            QString section;
            std::optional<QString> key; // none: the section is deleted
            QString value;
        };
        QList<Step> m_steps;
    };

    // The user's own store.
    SettingsStore();
    // A store kept as <folder>/<application>.conf.
    explicit SettingsStore(const QString &folder);
    ~SettingsStore();

    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // Lets a moment pass (about |pause|) while a change waits for the lock.
    // None: the thread sleeps.
    using Waiter = std::function<void(std::chrono::microseconds pause)>;
    void setWaiter(Waiter waiter);
    // Handles the thread's pending events, then sleeps |pause|: time goes on
    // in the windows while a change waits.
    static void keepEventsGoing(std::chrono::microseconds pause);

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

    // A flag or number as the programs can use it: the key's default when the
    // stored text is not a whole number of the key's kind, the nearest bound
    // when it lies outside the key's range. Either is reported on standard
    // error, with the value used instead.
    qint32 readNumber(const SettingKey &key) const;

    // A key of the table as the type its programs use. A number is
    // readNumber's, within the key's range. A flag is on for 1 and off for
    // 0; any other number is neither, and a reader leaves its control as
    // it is. Text is read() as stored.
    std::optional<bool> get(const FlagKey &key) const;
    qint16 get(const Number16Key &key) const;
    qint32 get(const Number32Key &key) const;
    QString get(const TextKey &key) const;
    // Flags are written "1" and "0", numbers in decimal.
    Status set(const FlagKey &key, bool on);
    Status set(const Number16Key &key, qint16 value);
    Status set(const Number32Key &key, qint32 value);
    Status set(const TextKey &key, const QString &value);
    Status writeNumber(const SettingKey &key, qint64 value);
    Status writeFlag(const SettingKey &key, bool on);
    // Several keys in one change, under one lock, in the order given.
    Status writeTogether(std::initializer_list<Entry> entries);
    // Makes |change| in the store of Keys::Application; see Change.
    Status apply(const Change &change);

    // Called whenever a write or a delete fails (not for NotFound), with the
    // status and the store's location, so that a program can tell its user;
    // problem() says what went wrong.
    using FailureHandler = std::function<void(Status status, const QString &location)>;
    void setFailureHandler(FailureHandler handler);

    // Called when a write or a delete found a damaged file and kept a copy
    // of it at |copy| before writing over it (or moved it there whole, when
    // it was too large).
    using DamageHandler = std::function<void(const QString &location, const QString &copy)>;
    void setDamageHandler(DamageHandler handler);

    // Whether the store of |application| can be read and is sound as it is
    // now. When it is damaged (FormatError) a copy of it is kept at once,
    // or a file too large is moved aside; see damagedCopy().
    Status check(const QString &application = Keys::Application) const;
    // Where the store of |application| lives, for messages to the user.
    QString location(const QString &application = Keys::Application) const;
    // Where this object last kept a damaged file; empty when it
    // never had to.
    QString damagedCopy() const { return m_damagedCopy; }
    // Whether that is the damaged file itself, moved aside because it was
    // too large to copy, rather than a copy.
    bool damagedWasMoved() const { return m_damagedWasMoved; }
    // What was wrong the last time the store could not be read or written
    // (the programs put it in words: platform/StoreProblemText.h).
    StoreProblem problem() const { return m_problem; }

private:
    using Edit = std::function<Status(IniDocument &document)>;
    // A change or a check asked for and not made yet.
    struct Waiting {
        QString file;
        Edit edit;                    // what a change makes of the file; none for a check
        std::function<Status()> work; // what runs under the lock
        bool evenUnlocked = false;    // runs also when the lock cannot be had
        QDeadlineTimer deadline;
        std::optional<Status> result;
    };

    // The text stored for |key|, even when empty; none when it is absent.
    std::optional<QString> stored(const SettingKey &key) const;
    // The value as the file holds it with the waiting changes made.
    std::optional<QString> valueNow(const QString &file, const QString &section,
                                    const QString &key) const;
    Status change(const QString &application, const Edit &edit);
    Status changeOnce(const QString &file, const Edit &edit, bool mayRetry, int *error);
    Status underLock(const QString &file, const Edit &edit, std::function<Status()> work,
                     bool evenUnlocked) const;
    void serve() const;
    void giveUp(const std::shared_ptr<Waiting> &waiting, int error) const;
    Status reported(Status status, const QString &location) const;

    QString m_folder;
    Waiter m_waiter;
    // Oldest first; see underLock().
    mutable QList<std::shared_ptr<Waiting>> m_waiting;
    mutable std::unique_ptr<StoreLock> m_lock; // what the oldest one waits for
    FailureHandler m_failureHandler;
    DamageHandler m_damageHandler;
    mutable QString m_damagedCopy;
    mutable bool m_damagedWasMoved = false;
    mutable StoreProblem m_problem;
};
