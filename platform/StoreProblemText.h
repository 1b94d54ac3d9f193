#pragma once

#include "settings/StoreProblem.h"

#include <QString>

// The words for the user of what the settings store reports: one clause,
// without a full stop ("通常のファイルではありません（名前付きパイプ）"), for
// the messages of the three programs to put after "理由: ".
namespace StoreProblemText {

QString of(const StoreProblem &problem);

// What |error| (an errno value) means.
QString ofError(int error);

} // namespace StoreProblemText
