#pragma once

#include "settings/SettingsStore.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <initializer_list>
#include <utility>

// A settings store in a fresh temporary folder, with helpers to fill it and
// to look at the file directly.
class TempStore {
public:
    TempStore()
        : store(dir.path())
    {}

    QString file() const { return dir.path() + QStringLiteral("/Hoskel.conf"); }

    // Writes key=value pairs into |section| directly, bypassing the store.
    void put(const QString &section, std::initializer_list<std::pair<QString, QString>> values)
    {
        QSettings s(file(), QSettings::IniFormat);
        s.beginGroup(section);
        for (const auto &[k, v] : values)
            s.setValue(k, v);
    }

    // What the file holds for section/key, or "<absent>".
    QString get(const QString &section, const QString &key) const
    {
        return store.readSetting(QStringLiteral("Hoskel"), section, key,
                                 QStringLiteral("<absent>"));
    }

    QTemporaryDir dir;
    SettingsStore store;
};
