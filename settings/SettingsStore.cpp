#include "settings/SettingsStore.h"

#include "settings/IniDocument.h"
#include "settings/RegularFile.h"
#include "settings/SettingValue.h"
#include "settings/StoreLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#include <cerrno>

namespace {

using Outcome = RegularFile::Contents::Outcome;

// The file holds settings we can use, as opposed to a file that had to be
// refused or could not be read.
bool isDamaged(const RegularFile::Contents &contents, const IniDocument &document)
{
    return contents.outcome == Outcome::TooLarge
           || (contents.outcome == Outcome::Ok && document.isDamaged());
}

bool isDamaged(const RegularFile::Contents &contents)
{
    return contents.outcome == Outcome::TooLarge
           || (contents.outcome == Outcome::Ok && IniDocument::soundnessOf(contents.bytes).damaged);
}

StoreProblem problemOf(StoreProblem::Kind kind, const QString &path, int error = 0)
{
    StoreProblem problem;
    problem.kind = kind;
    problem.path = path;
    problem.error = error;
    return problem;
}

IniDocument documentOf(const RegularFile::Contents &contents)
{
    return contents.outcome == Outcome::Ok ? IniDocument(contents.bytes) : IniDocument();
}

} // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(const QString &folder)
    : m_folder(folder)
{}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::location(const QString &application) const
{
    const QString folder =
        m_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           : m_folder;
    return folder + u'/' + application + QStringLiteral(".conf");
}

// cppcheck-suppress unusedFunction ; the tests read the file's values through it
QString SettingsStore::readSetting(const QString &application, const QString &section,
                                   const QString &key, const QString &defaultValue) const
{
    return valueNow(location(application), section, key).value_or(defaultValue);
}

std::optional<QString> SettingsStore::stored(const SettingKey &key) const
{
    return valueNow(location(Keys::Application), QString(key.section), QString(key.key));
}

std::optional<QString> SettingsStore::valueNow(const QString &file, const QString &section,
                                               const QString &key) const
{
    const RegularFile::Contents contents = RegularFile::read(file);
    const bool changing = std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                                      [&](const auto &w) { return w->file == file && w->edit; });
    if (!changing) {
        if (contents.outcome != Outcome::Ok)
            return std::nullopt;
        return IniDocument::valueIn(contents.bytes, section, key);
    }
    if (contents.outcome != Outcome::Ok && contents.outcome != Outcome::Missing
        && contents.outcome != Outcome::TooLarge)
        return std::nullopt;
    IniDocument document = documentOf(contents);
    for (const std::shared_ptr<Waiting> &waiting : m_waiting) {
        if (waiting->file == file && waiting->edit)
            waiting->edit(document);
    }
    return document.value(section, key);
}

// Runs |edit| on the file as it is now, with no other change in between, and
// writes the result back when it changed anything.
SettingsStore::Status SettingsStore::change(const QString &application, const Edit &edit)
{
    const QString file = location(application);
    return underLock(
        file, edit,
        [this, file, edit] {
            // An editor that saves by renaming can take the file away between
            // our read and our write, though we hold the lock: then it is
            // read again, and if it has gone again by the second write,
            // written anew.
            int error = 0;
            const Status status = changeOnce(file, edit, true, &error);
            if (status == Status::AccessError && error == ENOENT)
                return changeOnce(file, edit, false, &error);
            return status;
        },
        false);
}

// Changes are made in the order they were asked for: one asked for while
// another of this store waits for the lock (from an event the waiter let
// through) waits behind it, whichever call waits innermost makes every
// waiting change, oldest first, under one hold of the lock, and reads see
// the waiting changes as made.
SettingsStore::Status SettingsStore::underLock(const QString &file, const Edit &edit,
                                               std::function<Status()> work,
                                               bool evenUnlocked) const
{
    const auto waiting = std::make_shared<Waiting>();
    waiting->file = file;
    waiting->edit = edit;
    waiting->work = std::move(work);
    waiting->evenUnlocked = evenUnlocked;
    waiting->deadline = QDeadlineTimer(StoreLock::GiveUpMs);
    m_waiting.append(waiting);
    // Short and growing pauses: a turn is usually a few milliseconds.
    std::chrono::microseconds pause(20);
    for (;;) {
        serve();
        if (waiting->result)
            return *waiting->result;
        if (m_waiter)
            m_waiter(pause);
        else
            QThread::usleep(static_cast<unsigned long>(pause.count()));
        pause = std::min(pause * 2, std::chrono::microseconds(m_waiter ? 1000 : 200));
    }
}

// One step for the oldest waiting call: the lock, or giving up on it.
void SettingsStore::serve() const
{
    if (m_waiting.isEmpty())
        return;
    const std::shared_ptr<Waiting> first = m_waiting.first();
    if (!m_lock) {
        // The first write of a new user creates the folder; the lock lives there.
        QDir().mkpath(QFileInfo(first->file).absolutePath());
        m_lock = std::make_unique<StoreLock>(first->file);
    }
    if (!m_lock->isOpen()) {
        const int error = m_lock->error();
        m_lock.reset();
        giveUp(first, error);
        return;
    }
    if (!m_lock->tryLock()) {
        if (first->deadline.hasExpired()) {
            giveUp(first, ETIMEDOUT);
            if (m_waiting.isEmpty() || m_waiting.first()->file != first->file)
                m_lock.reset(); // the next one waits for another file's lock
        }
        return;
    }
    // Every waiting change of this file, taken out before any runs.
    const std::unique_ptr<StoreLock> held = std::move(m_lock);
    QList<std::shared_ptr<Waiting>> batch;
    for (auto i = m_waiting.begin(); i != m_waiting.end();) {
        if ((*i)->file == first->file) {
            batch.append(*i);
            i = m_waiting.erase(i);
        } else {
            ++i;
        }
    }
    for (const std::shared_ptr<Waiting> &one : batch)
        one->result = one->work();
}

// The oldest waiting call could not have the lock: the lock file could not
// be opened (|error|), or the holder did not let go in time (ETIMEDOUT).
void SettingsStore::giveUp(const std::shared_ptr<Waiting> &waiting, int error) const
{
    m_waiting.removeOne(waiting);
    if (waiting->evenUnlocked) {
        waiting->result = waiting->work();
        return;
    }
    if (error == ETIMEDOUT) {
        m_problem = problemOf(StoreProblem::Kind::LockTimeout, waiting->file);
        m_problem.seconds = StoreLock::GiveUpMs / 1000;
    } else {
        m_problem = problemOf(StoreProblem::Kind::LockUnopenable,
                              StoreLock::lockFileOf(waiting->file), error);
    }
    waiting->result = reported(Status::AccessError, waiting->file);
}

void SettingsStore::setWaiter(Waiter waiter)
{
    m_waiter = std::move(waiter);
}

void SettingsStore::keepEventsGoing(std::chrono::microseconds pause)
{
    // Deleting an object later is left to the loop that asked for it.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::usleep(static_cast<unsigned long>(pause.count()));
}

SettingsStore::Status SettingsStore::changeOnce(const QString &file, const Edit &edit,
                                                bool mayRetry, int *error)
{
    const RegularFile::Contents contents = RegularFile::read(file);
    if (contents.outcome == Outcome::NotRegular || contents.outcome == Outcome::Untrusted
        || contents.outcome == Outcome::Unreadable) {
        m_problem = contents.problem;
        return reported(Status::AccessError, file);
    }
    IniDocument document = documentOf(contents);
    if (!document.holdsSettings()) {
        m_problem = problemOf(StoreProblem::Kind::NotSettings, file);
        return reported(Status::AccessError, file);
    }
    const bool damaged = isDamaged(contents, document);
    const Status edited = edit(document);
    // A file too large to be read holds nothing a change could keep: it
    // gives way to a fresh one, also when a delete found nothing to delete.
    if (edited != Status::Ok
        && !(edited == Status::NotFound && contents.outcome == Outcome::TooLarge))
        return edited;
    const QByteArray bytes = document.toBytes();
    if (contents.outcome == Outcome::Ok && bytes == contents.bytes)
        return edited; // the file holds it already
    if (bytes.size() > RegularFile::MaxBytes) {
        m_problem = problemOf(StoreProblem::Kind::ChangeTooLarge, file);
        m_problem.size = bytes.size();
        m_problem.limit = RegularFile::MaxBytes;
        return reported(Status::AccessError, file);
    }
    QString copy;
    if (contents.outcome == Outcome::TooLarge) {
        // Too large to copy at every change: moved aside whole, once.
        int moveError = 0;
        copy = RegularFile::moveAside(file, &moveError);
        if (copy.isEmpty()) {
            m_problem = problemOf(StoreProblem::Kind::CannotMoveAside, file, moveError);
            return reported(Status::AccessError, file);
        }
    } else if (damaged) {
        copy = RegularFile::keepCopy(file);
        if (copy.isEmpty()) {
            m_problem = problemOf(StoreProblem::Kind::CannotKeepCopy, file);
            return reported(Status::AccessError, file);
        }
    }
    if (!RegularFile::replace(file, bytes, contents, mayRetry, &m_problem, error)) {
        if (*error == ENOENT && mayRetry)
            return Status::AccessError; // gone meanwhile: the caller reads it again
        return reported(Status::AccessError, file);
    }
    if (!copy.isEmpty()) {
        m_damagedCopy = copy;
        m_damagedWasMoved = contents.outcome == Outcome::TooLarge;
        if (m_damageHandler)
            m_damageHandler(file, copy);
    }
    return edited;
}

SettingsStore::Status SettingsStore::writeSetting(const QString &application,
                                                  const QString &section, const QString &key,
                                                  const QString &value)
{
    return change(application, [&](IniDocument &document) {
        document.setValue(section, key, value);
        return Status::Ok;
    });
}

SettingsStore::Status SettingsStore::deleteSection(const QString &application,
                                                   const QString &section)
{
    return change(application, [&](IniDocument &document) {
        return document.removeSection(section) ? Status::Ok : Status::NotFound;
    });
}

SettingsStore::Change::Change(std::initializer_list<Entry> entries)
{
    for (const Entry &entry : entries)
        write(entry.key, entry.value);
}

SettingsStore::Change &SettingsStore::Change::write(const SettingKey &key, const QString &value)
{
    m_steps.append({QString(key.section), QString(key.key), value});
    return *this;
}

SettingsStore::Change &SettingsStore::Change::set(const FlagKey &key, bool on)
{
    return write(key, SettingValue::fromFlag(on));
}

SettingsStore::Change &SettingsStore::Change::set(const Number16Key &key, qint16 value)
{
    return write(key, SettingValue::fromNumber(value));
}

SettingsStore::Change &SettingsStore::Change::set(const Number32Key &key, qint32 value)
{
    return write(key, SettingValue::fromNumber(value));
}

SettingsStore::Change &SettingsStore::Change::set(const TextKey &key, const QString &value)
{
    return write(key, value);
}

SettingsStore::Change &SettingsStore::Change::deleteSection(QLatin1StringView section)
{
    m_steps.append({QString(section), std::nullopt, QString()});
    return *this;
}

SettingsStore::Status SettingsStore::writeTogether(std::initializer_list<Entry> entries)
{
    return apply(Change(entries));
}

SettingsStore::Status SettingsStore::apply(const Change &change)
{
    return this->change(Keys::Application, [&](IniDocument &document) {
        for (const Change::Step &step : change.m_steps) {
            if (step.key)
                document.setValue(step.section, *step.key, step.value);
            else
                document.removeSection(step.section);
        }
        return Status::Ok;
    });
}

void SettingsStore::setFailureHandler(FailureHandler handler)
{
    m_failureHandler = std::move(handler);
}

void SettingsStore::setDamageHandler(DamageHandler handler)
{
    m_damageHandler = std::move(handler);
}

SettingsStore::Status SettingsStore::reported(Status status, const QString &location) const
{
    if (status != Status::Ok && status != Status::NotFound && m_failureHandler)
        m_failureHandler(status, location);
    return status;
}

QString SettingsStore::read(const SettingKey &key) const
{
    return stored(key).value_or(key.defaultText());
}

SettingsStore::Status SettingsStore::write(const SettingKey &key, const QString &value)
{
    return writeSetting(Keys::Application, key.section, key.key, value);
}

SettingsStore::Status SettingsStore::writeNumber(const SettingKey &key, qint64 value)
{
    return write(key, SettingValue::fromNumber(value));
}

SettingsStore::Status SettingsStore::writeFlag(const SettingKey &key, bool on)
{
    return write(key, SettingValue::fromFlag(on));
}

SettingsStore::Status SettingsStore::deleteSection(QLatin1StringView section)
{
    return deleteSection(Keys::Application, section);
}

qint32 SettingsStore::readNumber(const SettingKey &key) const
{
    const std::optional<QString> stored = this->stored(key);
    if (!stored)
        return key.numberDefault;
    const QString &text = *stored;
    const std::optional<qint32> value = key.kind == SettingKey::Kind::Number32
                                            ? SettingValue::toInt32(text)
                                            : std::optional<qint32>(SettingValue::toInt16(text));
    const qint32 used = value ? qBound(key.min, *value, key.max) : key.numberDefault;
    if (!value || used != *value)
        qWarning("Setting %s/%s holds \"%s\", which is not a whole number from %d to %d; using %d",
                 key.section.data(), key.key.data(), qUtf8Printable(text), key.min, key.max, used);
    return used;
}

SettingsStore::Status SettingsStore::check(const QString &application) const
{
    const QString file = location(application);
    const RegularFile::Contents contents = RegularFile::read(file);
    if (contents.outcome == Outcome::Missing)
        return Status::Ok;
    if (contents.outcome == Outcome::NotRegular || contents.outcome == Outcome::Untrusted
        || contents.outcome == Outcome::Unreadable) {
        m_problem = contents.problem;
        return Status::AccessError;
    }
    const IniDocument::Soundness soundness = contents.outcome == Outcome::Ok
                                                 ? IniDocument::soundnessOf(contents.bytes)
                                                 : IniDocument::Soundness{};
    if (!soundness.holdsSettings) {
        m_problem = problemOf(StoreProblem::Kind::NotSettings, file);
        return Status::AccessError;
    }
    if (contents.outcome != Outcome::TooLarge && !soundness.damaged)
        return Status::Ok;
    // Damaged: look again under the lock, and keep the file as it was (also
    // when the lock cannot be had: a copy harms no one).
    return underLock(
        file, {},
        [this, file] {
            const RegularFile::Contents now = RegularFile::read(file);
            if (!isDamaged(now))
                return Status::Ok; // rewritten by another process in the meantime
            if (now.outcome == Outcome::TooLarge) {
                // Nothing of it is read, and it is not copied (it may be of
                // any size): it is moved aside whole, and the store starts
                // afresh.
                m_problem = now.problem;
                int error = 0;
                if (const QString moved = RegularFile::moveAside(file, &error); !moved.isEmpty()) {
                    m_damagedCopy = moved;
                    m_damagedWasMoved = true;
                }
                return Status::FormatError;
            }
            m_problem = problemOf(StoreProblem::Kind::Damaged, file);
            if (const QString copy = RegularFile::keepCopy(file); !copy.isEmpty()) {
                m_damagedCopy = copy;
                m_damagedWasMoved = false;
            }
            return Status::FormatError;
        },
        true);
}

std::optional<bool> SettingsStore::get(const FlagKey &key) const
{
    switch (readNumber(key)) {
    case 0:
        return false;
    case 1:
        return true;
    default:
        return std::nullopt;
    }
}

qint16 SettingsStore::get(const Number16Key &key) const
{
    // Within the key's range, which lies within 16 bits.
    return static_cast<qint16>(readNumber(key));
}

qint32 SettingsStore::get(const Number32Key &key) const
{
    return readNumber(key);
}

QString SettingsStore::get(const TextKey &key) const
{
    return read(key);
}

SettingsStore::Status SettingsStore::set(const FlagKey &key, bool on)
{
    return writeFlag(key, on);
}

SettingsStore::Status SettingsStore::set(const Number16Key &key, qint16 value)
{
    return writeNumber(key, value);
}

SettingsStore::Status SettingsStore::set(const Number32Key &key, qint32 value)
{
    return writeNumber(key, value);
}

SettingsStore::Status SettingsStore::set(const TextKey &key, const QString &value)
{
    return write(key, value);
}
