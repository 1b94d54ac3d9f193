#pragma once

#include <QFont>
#include <QStringView>

#include <array>

// How far each character of a line of one font advances the pen, and how
// far its ink reaches past its advance, measured once per character. Laying
// out a line to measure it costs far more than adding up its characters; the
// sum is where the line puts them as long as no two of them move closer or
// apart when they stand side by side (kerning). Every pair of the characters
// measured is checked for that once; printable ASCII only, where one
// character is one glyph.
class CharacterAdvances {
public:
    // Forgets what was measured when |font| is not the font measured so far.
    void use(const QFont &font);

    // Whether the line puts each character of |text| at the sum of the
    // advances before it; measures the characters not met yet.
    bool additive(QStringView text);

    // For a text where additive() holds: where the character at |index|
    // begins (at the line's length: where the line ends).
    qreal position(QStringView text, qsizetype index) const;
    qreal width(QStringView text) const { return position(text, text.size()); }
    qreal advance(QChar c) const { return glyph(c).advance; }
    // How far the ink of |c| reaches before its start and past its advance
    // (0 where it does not).
    qreal overhangLeft(QChar c) const { return glyph(c).overhangLeft; }
    qreal overhangRight(QChar c) const { return glyph(c).overhangRight; }

private:
    static constexpr char16_t First = 0x20;
    static constexpr char16_t Last = 0x7e;
    struct Glyph {
        bool measured = false;
        qreal advance = 0;
        qreal overhangLeft = 0;
        qreal overhangRight = 0;
    };

    const Glyph &glyph(QChar c) const { return m_glyphs[c.unicode() - First]; }
    bool measure(QChar c);

    QFont m_font;
    bool m_used = false;
    // Whether a pair measured so far kerns: then no text is added up.
    bool m_kerned = false;
    std::array<Glyph, Last - First + 1> m_glyphs{};
};
