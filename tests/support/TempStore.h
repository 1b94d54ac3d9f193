#pragma once

#include "settings/IniDocument.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QStringList>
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

    // Writes key=value pairs into |section| through a store of its own.
    void put(const QString &section, std::initializer_list<std::pair<QString, QString>> values)
    {
        SettingsStore other(dir.path());
        for (const auto &[k, v] : values)
            other.writeSetting(QStringLiteral("Hoskel"), section, k, v);
    }

    // What the file holds for section/key, or "<absent>".
    QString get(const QString &section, const QString &key) const
    {
        return store.readSetting(QStringLiteral("Hoskel"), section, key,
                                 QStringLiteral("<absent>"));
    }

    // Every section/key=value of |path| as a reader sees it, sorted;
    // "<no file>" when there is none.
    static QStringList entriesOf(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no file>")};
        const IniDocument document(f.readAll());
        QStringList result;
        for (const QString &section : document.sections()) {
            for (const QString &key : document.keys(section))
                result << section + u'/' + key + u'='
                              + document.value(section, key).value_or(QString());
        }
        result.sort();
        return result;
    }
    QStringList entries() const { return entriesOf(file()); }

    QByteArray bytes() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    SettingsStore store;
};
