#pragma once

#include <QLatin1StringView>
#include <QString>

// What the migration tool says about itself.
namespace kivregm::ProgramInfo {

inline constexpr QLatin1StringView Name{"KivRegM"};
inline constexpr QLatin1StringView Version{"1.00"};
inline const QString Description = QStringLiteral("Ver1.07のデーターが無ければ動作しません。");
// The caption of its window, which is never shown; used for its one message.
inline const QString Caption = QStringLiteral("レジストリ移行");

} // namespace kivregm::ProgramInfo
