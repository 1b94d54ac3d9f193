/*
 * Places characters by adding up advances measured once per font, which holds only while each
 * measured pair is as wide as its two advances together. Call use() first, then additive();
 * position() relies on its true answer for the same text.
 */
#include "clock/CharacterAdvances.h"

#include <QFontMetricsF>

#include <algorithm>

void CharacterAdvances::use(const QFont &font)
{
    if (m_used && font == m_font)
        return;
    m_font = font;
    m_used = true;
    m_kerned = false;
    m_glyphs = {};
}

bool CharacterAdvances::additive(QStringView text)
{
    // One mismatched pair rules out every text until use() gets a different font.
    if (m_kerned)
        return false;
    for (const QChar c : text) {
        if (c.unicode() < First || c.unicode() > Last)
            return false;
        if (!glyph(c).measured && !measure(c))
            return false;
    }
    return true;
}

bool CharacterAdvances::measure(QChar c)
{
    const QFontMetricsF metrics(m_font);
    Glyph &measured = m_glyphs[c.unicode() - First];
    measured.advance = metrics.horizontalAdvance(c);
    // A left bearing of -1.5 gives an overhang of 1.5, a positive one 0.
    measured.overhangLeft = std::max(-metrics.leftBearing(c), qreal(0));
    measured.overhangRight = std::max(-metrics.rightBearing(c), qreal(0));
    // Set before the loop so that c is also tested beside itself.
    measured.measured = true;
    // The new character beside itself and beside every one measured before,
    // on either side.
    for (char16_t other = First; other <= Last; ++other) {
        const Glyph &beside = m_glyphs[other - First];
        if (!beside.measured)
            continue;
        const qreal sum = measured.advance + beside.advance;
        const QChar pair[] = {c, QChar(other), c};
        if (metrics.horizontalAdvance(QString(pair, 2)) != sum
            || metrics.horizontalAdvance(QString(pair + 1, 2)) != sum) {
            m_kerned = true;
            return false;
        }
    }
    return true;
}

// Index 0 gives 0; the text's length gives its whole advance.
qreal CharacterAdvances::position(QStringView text, qsizetype index) const
{
    qreal at = 0;
    for (qsizetype i = 0; i < index; ++i)
        at += glyph(text[i]).advance;
    return at;
}
