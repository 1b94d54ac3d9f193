#include "settings/SettingsStore.h"

#include "settings/SettingValue.h"

#include <QSettings>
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
{
}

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
    const QVariant value = settings->value(key);
    // An unquoted "a, b" written by hand parses as a list; give back its text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u", ");
    return value.toString();
}

SettingsStore::Status SettingsStore::writeSetting(const QString &application,
                                                  const QString &section, const QString &key,
                                                  const QString &value)
{
    const auto settings = open(application);
    settings->beginGroup(section);
    settings->setValue(key, value);
    settings->endGroup();
    settings->sync();
    return reported(statusOf(*settings), *settings);
}

SettingsStore::Status SettingsStore::deleteSection(const QString &application,
                                                   const QString &section)
{
    const auto settings = open(application);
    if (!settings->childGroups().contains(section))
        return Status::NotFound;
    settings->remove(section);
    settings->sync();
    return reported(statusOf(*settings), *settings);
}

void SettingsStore::setFailureHandler(FailureHandler handler)
{
    m_failureHandler = std::move(handler);
}

SettingsStore::Status SettingsStore::reported(Status status, const QSettings &settings) const
{
    if (status != Status::Ok && status != Status::NotFound && m_failureHandler)
        m_failureHandler(status, settings.fileName());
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
    return readNumber<qint16>(*this, key, [](const QString &t) { return SettingValue::toInt16(t); });
}

qint32 SettingsStore::readInt32(const SettingKey &key) const
{
    return readNumber<qint32>(*this, key, [](const QString &t) { return SettingValue::toInt32(t); });
}

SettingsStore::Status SettingsStore::check(const QString &application) const
{
    return statusOf(*open(application));
}

QString SettingsStore::location(const QString &application) const
{
    return open(application)->fileName();
}
