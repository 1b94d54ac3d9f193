#pragma once

#include <QLatin1StringView>
#include <QString>

// What the delete tool says about itself.
namespace kivrdel::ProgramInfo {

inline constexpr QLatin1StringView Name{"KivRDel"};
inline constexpr QLatin1StringView Version{"1.01"};
inline const QString Description = QStringLiteral("Ｖｅｌｍｏｒａのレジストリを削除します。");

} // namespace kivrdel::ProgramInfo
