#pragma once

#include <QFont>

// The dialogs' label face: the Japanese proportional gothic the layout was
// made for, or the first installed face with Japanese glyphs and like
// metrics. Left to itself the font matcher would put a Latin face in place
// of a missing Japanese one, so the face is chosen here by name.
namespace JapaneseFont {

// The chosen family; empty when none of the faces is installed.
QString family();

// A regular-weight label font of |pointSize| points in that family.
QFont label(qreal pointSize);

} // namespace JapaneseFont
