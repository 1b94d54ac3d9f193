#pragma once

#include <QLatin1StringView>

// One stored setting as one reader sees it: where it lives and the default
// that reader uses when it is absent. Every program passes the same
// application name.
struct SettingKey {
    QLatin1StringView section;
    QLatin1StringView key;
    QLatin1StringView defaultValue;
};

namespace Keys {

inline constexpr QLatin1StringView Application{"Hoskel"};

// The current layout, read and written by the clock.
inline constexpr QLatin1StringView Current{"Zantor"};
// The layout of version 1.07, read and removed by the migration tool.
inline constexpr QLatin1StringView Old{"Quellin"};

// Section Zantor: every reader of these keys uses these defaults.
inline constexpr SettingKey Winpos{Current, QLatin1StringView("Winpos"), QLatin1StringView("0")};
inline constexpr SettingKey SetPosition{Current, QLatin1StringView("SetPosition"),
                                        QLatin1StringView("0")};
inline constexpr SettingKey SetPositionTop{Current, QLatin1StringView("SetPositionTop"),
                                           QLatin1StringView("0")};
inline constexpr SettingKey SetPositionLeft{Current, QLatin1StringView("SetPositionLeft"),
                                            QLatin1StringView("0")};
inline constexpr SettingKey KivEnabled{Current, QLatin1StringView("KivEnabled"),
                                       QLatin1StringView("0")};
inline constexpr SettingKey KivInterval{Current, QLatin1StringView("KivInterval"),
                                        QLatin1StringView("83")};
inline constexpr SettingKey Size{Current, QLatin1StringView("Size"), QLatin1StringView("0")};
inline constexpr SettingKey SoundMode{Current, QLatin1StringView("SoundMode"),
                                      QLatin1StringView("0")};
inline constexpr SettingKey WaveFile{Current, QLatin1StringView("WaveFile"), QLatin1StringView("")};

// Section Quellin, as the migration tool reads it, in its order of reading.
inline constexpr SettingKey OldInstall{Old, QLatin1StringView("Install"), QLatin1StringView("")};
inline constexpr SettingKey OldWexEnabled{Old, QLatin1StringView("WexEnabled"),
                                          QLatin1StringView("0")};
inline constexpr SettingKey OldWexInterval{Old, QLatin1StringView("WexInterval"),
                                           QLatin1StringView("83")};
inline constexpr SettingKey OldSetPosition{Old, QLatin1StringView("SetPosition"),
                                           QLatin1StringView("0")};
inline constexpr SettingKey OldSetPositionLeft{Old, QLatin1StringView("SetPositionLeft"),
                                               QLatin1StringView("1050")};
inline constexpr SettingKey OldSetPositionTop{Old, QLatin1StringView("SetPositionTop"),
                                              QLatin1StringView("1335")};
inline constexpr SettingKey OldSize{Old, QLatin1StringView("Size"), QLatin1StringView("0")};
inline constexpr SettingKey OldWinpos{Old, QLatin1StringView("Winpos"), QLatin1StringView("0")};

} // namespace Keys
