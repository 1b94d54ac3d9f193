#pragma once

#include <QFont>

// The face of the clock's texts: the Japanese proportional gothic the layout was
// made for, or the first installed face with Japanese glyphs and like
// metrics. Left to itself the font matcher would put a Latin face in place
// of a missing Japanese one, so the face is chosen here by name.
namespace JapaneseFont {

// The chosen family; empty when none of the faces is installed.
QString family();

// A regular-weight label font of |pointSize| points in that family.
QFont label(qreal pointSize);

// |font|, condensed where the installed face draws |text| (each of its
// lines) wider than |width| pixels, so that it is not cut off: the layout
// was made for a narrower face.
QFont fitted(QFont font, const QString &text, int width);

// |font| fitted to the width of |box| as above, and made smaller where the
// installed face, with taller lines than the layout was made for, would
// draw |text| (aligned in |box| by |alignment|) with its foot or its head
// outside the box, where a label cuts it off.
QFont fittedInBox(QFont font, const QString &text, QSize box, Qt::Alignment alignment);

} // namespace JapaneseFont
