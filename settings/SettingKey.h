#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QtGlobal>

// One stored setting as its readers see it: where it lives, what kind of
// value it holds, the default every reader uses when it is absent, and, where
// the programs cannot use every value of its kind, the range they can use.
// Every program passes the same application name.
struct SettingKey {
    enum class Kind {
        Text,
        Flag, // "0" off, "1" on; read as a 16-bit number like the others
        Number16,
        Number32,
    };

    QLatin1StringView section;
    QLatin1StringView key;
    Kind kind = Kind::Text;
    QLatin1StringView textDefault; // Text only
    qint32 numberDefault = 0;      // Flag and numbers
    qint32 min = 0;                // Flag and numbers: the values a reader can use
    qint32 max = 0;

    static constexpr SettingKey text(QLatin1StringView section, const char *key,
                                     const char *defaultValue)
    {
        return {section, QLatin1StringView(key), Kind::Text, QLatin1StringView(defaultValue), 0, 0,
                0};
    }
    static constexpr SettingKey flag(QLatin1StringView section, const char *key,
                                     qint32 defaultValue = 0)
    {
        return {section, QLatin1StringView(key), Kind::Flag, {}, defaultValue, -32768, 32767};
    }
    static constexpr SettingKey number16(QLatin1StringView section, const char *key,
                                         qint32 defaultValue, qint32 min = -32768,
                                         qint32 max = 32767)
    {
        return {section, QLatin1StringView(key), Kind::Number16, {}, defaultValue, min, max};
    }
    static constexpr SettingKey number32(QLatin1StringView section, const char *key,
                                         qint32 defaultValue)
    {
        return {section,      QLatin1StringView(key), Kind::Number32, {},
                defaultValue, -2147483647 - 1,        2147483647};
    }

    bool isNumber() const { return kind != Kind::Text; }
    // The default as the store would hold it: "83", "0", "".
    QString defaultText() const
    {
        return isNumber() ? QString::number(numberDefault) : QString(textDefault);
    }
};

// A key of the table together with the type its programs use, so that
// SettingsStore::get and set read and write it as that type.
struct FlagKey : SettingKey {};
struct Number16Key : SettingKey {};
struct Number32Key : SettingKey {};
struct TextKey : SettingKey {};

namespace Keys {

inline constexpr QLatin1StringView Application{"Hoskel"};

// The current layout, read and written by the clock.
inline constexpr QLatin1StringView Current{"Zantor"};
// The layout of version 1.07, read and removed by the migration tool.
inline constexpr QLatin1StringView Old{"Quellin"};

// Section Zantor: every reader of these keys uses these defaults.
inline constexpr FlagKey Winpos{SettingKey::flag(Current, "Winpos")};
inline constexpr FlagKey SetPosition{SettingKey::flag(Current, "SetPosition")};
// A window on a large or second screen may lie beyond 32767 twips.
inline constexpr Number32Key SetPositionTop{SettingKey::number32(Current, "SetPositionTop", 0)};
inline constexpr Number32Key SetPositionLeft{SettingKey::number32(Current, "SetPositionLeft", 0)};
inline constexpr FlagKey KivEnabled{SettingKey::flag(Current, "KivEnabled")};
// The pendulum's step in ms: the one place of its default and of its range.
inline constexpr Number16Key KivInterval{
    SettingKey::number16(Current, "KivInterval", 83, 20, 1000)};
inline constexpr Number16Key Size{SettingKey::number16(Current, "Size", 0)};
inline constexpr Number16Key SoundMode{SettingKey::number16(Current, "SoundMode", 0)};
inline constexpr TextKey WaveFile{SettingKey::text(Current, "WaveFile", "")};

// Section Quellin, as the migration tool reads it, in its order of reading.
// The tool carries the texts over as they are; the kinds say what they mean.
inline constexpr TextKey OldInstall{SettingKey::text(Old, "Install", "")};
inline constexpr FlagKey OldWexEnabled{SettingKey::flag(Old, "WexEnabled")};
inline constexpr Number16Key OldWexInterval{SettingKey::number16(Old, "WexInterval", 83)};
inline constexpr FlagKey OldSetPosition{SettingKey::flag(Old, "SetPosition")};
inline constexpr Number32Key OldSetPositionLeft{SettingKey::number32(Old, "SetPositionLeft", 1050)};
inline constexpr Number32Key OldSetPositionTop{SettingKey::number32(Old, "SetPositionTop", 1335)};
inline constexpr Number16Key OldSize{SettingKey::number16(Old, "Size", 0)};
inline constexpr FlagKey OldWinpos{SettingKey::flag(Old, "Winpos")};

} // namespace Keys
