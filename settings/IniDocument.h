#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

// The settings file as the lines it is made of, so that a change touches
// only the lines it must and leaves every other byte as it was: comments,
// blank lines, order, unknown sections and keys, duplicate keys, each line's
// end (LF or CRLF) and a byte-order mark.
//
// A line is one of
//   [Section]          a section (blanks inside the brackets are ignored)
//   Key=Value          a key of the section above it
//   ; text, # text     a comment (the first non-blank character decides)
//   (blank)
// and anything else, or a line that is not UTF-8, is damage. A value is the
// text after the first "=", blanks at either end dropped, taken as it is;
// only a value in double quotes is decoded (see IniValue). When a key stands
// more than once, the last one is its value, and a change changes that one.
//
// Reading takes time in proportion to the file's size, whatever its shape
// (many sections, many keys, one long line): the lines point into the bytes
// read, and each question about a section is one pass over the lines.
class IniDocument {
public:
    explicit IniDocument(const QByteArray &bytes = {});

    // Some line is damaged (not UTF-8, or of none of the kinds above).
    bool isDamaged() const { return m_damaged; }
    // Some line reads as a settings line (a section, a key, a comment or a
    // blank line), or there are no lines at all. A file of which nothing
    // reads so is no settings file, whatever it is.
    bool holdsSettings() const { return m_lines.empty() || m_settingsLines > 0; }

    std::optional<QString> value(QStringView section, QStringView key) const;
    // The sections, and a section's keys, each once, in order of appearance.
    QStringList sections() const;
    QStringList keys(QStringView section) const;

    // Replaces the key's value line, or adds one at the end of its section
    // (the section, at the end of the file, when there is none).
    void setValue(QStringView section, QStringView key, const QString &value);
    // Removes every header of the section with its keys and blank lines;
    // comments stay. False when there is no such section.
    bool removeSection(QStringView section);

    // The file as it now stands. Damaged lines are left out: a change is
    // made only after the file as it was has been copied. A byte-order mark
    // is what the file began with as read: a line that begins with U+FEFF
    // and comes first only because the lines above it went keeps its
    // character (a mark is written before it).
    QByteArray toBytes() const;

    // What value() and the two questions above would answer for |bytes|,
    // found in one pass without keeping the lines: for the readers, which
    // need no more.
    static std::optional<QString> valueIn(const QByteArray &bytes, QStringView section,
                                          QStringView key);
    struct Soundness {
        bool damaged = false;
        bool holdsSettings = true;
    };
    static Soundness soundnessOf(const QByteArray &bytes);

private:
    enum class Kind : quint8 { Blank, Comment, Section, Key, Damaged };
    // What one line (without its end) is. Section: the name's place; Key:
    // the key's.
    struct Parsed {
        Kind kind = Kind::Blank;
        qsizetype name = 0;
        qsizetype nameLength = 0;
    };
    static Parsed parse(QByteArrayView text);

    enum class End : quint8 { None, Lf, CrLf };
    // One line: its text is m_bytes[start, start + length), or, once a
    // change gave it a text of its own, m_texts[changed]. Kept small: a
    // file of 1 MiB can have half a million lines.
    struct Line {
        qint32 start = 0;
        qint32 length = 0;
        qint32 changed = -1;
        qint32 name = 0; // Section: start of the name; Key: start of the key
        qint32 nameLength = 0;
        End end = End::Lf; // None for a last line without an end
        Kind kind = Kind::Blank;
    };

    QByteArrayView text(const Line &line) const;
    QByteArrayView name(const Line &line) const;
    void setText(Line &line, const QByteArray &text);
    // Calls |visit(index, line)| for each line in |section|, from its
    // headers on, in order.
    template <typename Visit> void forEachIn(QByteArrayView section, Visit visit) const;
    qsizetype lastKeyLine(QByteArrayView section, QByteArrayView key) const;
    End newLineEnd() const;

    QByteArray m_bytes;              // the file as read; never changed, lines point into it
    std::vector<QByteArray> m_texts; // texts that changes gave to lines
    bool m_bom = false;
    std::vector<Line> m_lines;
    bool m_damaged = false;
    qsizetype m_settingsLines = 0; // lines that are not damaged
};
