#include "settings/SettingsStore.h"

#include "settings/SettingValue.h"
#include "settings/StoreLock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QStringList>
#include <QVariant>

namespace {

SettingsStore::Status statusOf(const QSettings &settings)
{
    switch (settings.status()) {
    case QSettings::NoError:
        return SettingsStore::Status::Ok;
    case QSettings::AccessError:
        return SettingsStore::Status::AccessError;
    case QSettings::FormatError:
        return SettingsStore::Status::FormatError;
    }
    return SettingsStore::Status::AccessError;
}

QByteArray contentsOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// Whether QSettings reads every line of |bytes|. QSettings says so itself only
// the first time a process reads a file (it keeps what it read and reads again
// only after the file changed), so the file is looked at here: UTF-8 text
// (anything else would be written back mangled) and every line a [section], a
// key=value, a ;comment or blank. Where this is stricter than QSettings (a
// quoted value running over several lines, a line continued with a
// backslash), a sound file is copied once more than needed, never less.
bool parsesCleanly(const QByteArray &bytes)
{
    if (!isUtf8(bytes) || bytes.contains('\0'))
        return false;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            if (!line.contains(']'))
                return false;
            continue;
        }
        if (!line.contains('=') || line.endsWith('\\'))
            return false;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == '\\')
                ++i;
            else if (line[i] == '"')
                quoted = !quoted;
        }
        if (quoted)
            return false;
    }
    return true;
}

// The text after "=" of |key| in |section| as it stands in the file, for a
// value that QSettings turned into a list: a hand-written "a, b" or "a,b" is
// the text the user wrote, not two values. Empty optional when not found.
std::optional<QString> writtenText(const QString &file, const QString &section, const QString &key)
{
    const QString text = QString::fromUtf8(contentsOf(file));
    std::optional<QString> found;
    QStringView current;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.sliced(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || current != section || line.first(equals).trimmed() != key)
            continue;
        found = line.sliced(equals + 1).trimmed().toString();
    }
    return found;
}

QString textOf(const QVariant &value, const QString &file, const QString &section,
               const QString &key)
{
    if (value.typeId() != QMetaType::QStringList)
        return value.toString();
    return writtenText(file, section, key).value_or(value.toStringList().join(u", "));
}

// Copies |bytes|, the contents of |file|, beside it. An earlier copy with the
// same contents is used again, so a file that stays damaged is kept once.
// A copy that could not be written whole is removed again. Empty when no
// copy could be made. Called with the store's
// lock held, so that no other process of ours picks the same name.
QString keepCopy(const QString &file, const QByteArray &bytes)
{
    const QString base = file + QStringLiteral(".damaged");
    for (int n = 1; n <= 100; ++n) {
        const QString name = n == 1 ? base : base + u'-' + QString::number(n);
        if (QFileInfo::exists(name)) {
            if (contentsOf(name) == bytes)
                return name;
            continue;
        }
        QFile copy(name);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return {};
        const bool written = copy.write(bytes) == bytes.size() && copy.flush();
        copy.close();
        if (!written || copy.error() != QFileDevice::NoError) {
            QFile::remove(name); // a copy that is not whole is no copy
            return {};
        }
        QFile::setPermissions(name,
                              QFile::permissions(file) | QFile::ReadOwner | QFile::WriteOwner);
        return name;
    }
    return {};
}

// Readers notice a change by size and time of modification, with millisecond
// precision, and the file system's clock may not move between two writes that
// follow each other closely. A file that is replaced by one of the same size
// and the same time would leave other processes working on what they read
// before, and their next write would undo this one. So every write leaves a
// time later than that of the file it replaced.
void makeNewerThan(const QString &file, const QDateTime &previous)
{
    if (!previous.isValid())
        return;
    const QDateTime now = QFileInfo(file).lastModified();
    if (now > previous)
        return;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        f.setFileTime(previous.addMSecs(1), QFileDevice::FileModificationTime);
}

template <typename Int, typename Convert>
Int readNumber(const SettingsStore &store, const SettingKey &key, Convert convert)
{
    const QString text = store.read(key);
    if (const auto value = convert(text))
        return *value;
    qWarning("Setting %s/%s holds \"%s\", which is not a whole number in range; using %s",
             key.section.data(), key.key.data(), qUtf8Printable(text), key.defaultValue.data());
    return convert(QString(key.defaultValue)).value_or(0);
}

} // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(const QString &folder)
    : m_folder(folder)
{}

std::unique_ptr<QSettings> SettingsStore::open(const QString &application) const
{
    if (m_folder.isEmpty())
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           application);
    return std::make_unique<QSettings>(m_folder + u'/' + application + QStringLiteral(".conf"),
                                       QSettings::IniFormat);
}

QString SettingsStore::readSetting(const QString &application, const QString &section,
                                   const QString &key, const QString &defaultValue) const
{
    const auto settings = open(application);
    settings->beginGroup(section);
    if (!settings->contains(key))
        return defaultValue;
    return textOf(settings->value(key), settings->fileName(), section, key);
}

// Runs |edit| on the file as it is now, with no other change in between, and
// writes the result back.
template <typename Edit>
SettingsStore::Status SettingsStore::change(const QString &application, Edit edit)
{
    const QString file = location(application);
    const StoreLock lock(file);
    // What this process read of the file before may be stale: QSettings keeps
    // what it read under the size and time it saw, and a read that overlapped
    // another process's write can file older contents under the newer file's
    // size and time. Written on, that would undo the other write. A new time
    // makes QSettings read again, now that no other change can come between.
    if (const QFileInfo current(file); current.exists())
        makeNewerThan(file, current.lastModified());

    // |parsed| holds the whole file as QSettings understood it. It stays open
    // until the end so that |settings| shares what it read instead of reading
    // again, and so starts without the parse errors, which are dealt with here.
    const auto parsed = open(application);
    const QStringList keys = parsed->allKeys();
    const Status found = statusOf(*parsed);
    if (found == Status::AccessError)
        return reported(found, file);
    const QString copy = keepCopyIfDamaged(file, found);
    if (copy == file)
        return reported(Status::AccessError, file); // damaged, and no copy could be kept

    const QFileInfo before(file);
    const QDateTime previous = before.exists() ? before.lastModified() : QDateTime();

    const auto settings = open(application);
    // A hand-written "a, b" would be written back as a list; keep its text.
    for (const QString &k : keys) {
        const QVariant value = parsed->value(k);
        if (value.typeId() == QMetaType::QStringList) {
            const qsizetype slash = k.lastIndexOf(u'/');
            settings->setValue(k, textOf(value, file, slash < 0 ? QString() : k.first(slash),
                                         k.sliced(slash + 1)));
        }
    }
    if (const Status edited = edit(*settings); edited != Status::Ok)
        return edited;
    settings->sync();
    const Status written = statusOf(*settings);
    if (written == Status::Ok)
        makeNewerThan(file, previous);
    if (written == Status::Ok && !copy.isEmpty() && m_damageHandler)
        m_damageHandler(file, copy);
    return reported(written, file);
}

// The copy kept of |file| when it did not parse cleanly (|parsed| is what
// QSettings said, and the file itself is looked at too); empty when it is
// sound, |file| itself when a copy was needed but could not be made.
QString SettingsStore::keepCopyIfDamaged(const QString &file, Status parsed) const
{
    const QByteArray bytes = contentsOf(file);
    if (parsed != Status::FormatError && parsesCleanly(bytes))
        return {};
    const QString copy = keepCopy(file, bytes);
    if (copy.isEmpty())
        return file;
    m_damagedCopy = copy;
    return copy;
}

SettingsStore::Status SettingsStore::writeSetting(const QString &application,
                                                  const QString &section, const QString &key,
                                                  const QString &value)
{
    return change(application, [&](QSettings &settings) {
        settings.beginGroup(section);
        settings.setValue(key, value);
        settings.endGroup();
        return Status::Ok;
    });
}

SettingsStore::Status SettingsStore::deleteSection(const QString &application,
                                                   const QString &section)
{
    return change(application, [&](QSettings &settings) {
        if (!settings.childGroups().contains(section))
            return Status::NotFound;
        settings.remove(section);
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
    return readSetting(Keys::Application, key.section, key.key, key.defaultValue);
}

SettingsStore::Status SettingsStore::write(const SettingKey &key, const QString &value)
{
    return writeSetting(Keys::Application, key.section, key.key, value);
}

SettingsStore::Status SettingsStore::deleteSection(QLatin1StringView section)
{
    return deleteSection(Keys::Application, section);
}

qint16 SettingsStore::readInt16(const SettingKey &key) const
{
    return readNumber<qint16>(*this, key,
                              [](const QString &t) { return SettingValue::toInt16(t); });
}

qint32 SettingsStore::readInt32(const SettingKey &key) const
{
    return readNumber<qint32>(*this, key,
                              [](const QString &t) { return SettingValue::toInt32(t); });
}

SettingsStore::Status SettingsStore::check(const QString &application) const
{
    const auto settings = open(application);
    settings->allKeys();
    const Status status = statusOf(*settings);
    if (status == Status::AccessError)
        return status;
    const QString file = settings->fileName();
    if (status == Status::Ok && parsesCleanly(contentsOf(file)))
        return Status::Ok;
    // Damaged: look again under the lock, and keep the copy.
    const StoreLock lock(file);
    const QString copy = keepCopyIfDamaged(file, status);
    if (copy.isEmpty())
        return Status::Ok; // rewritten by another process in the meantime
    return Status::FormatError;
}

QString SettingsStore::location(const QString &application) const
{
    return open(application)->fileName();
}
