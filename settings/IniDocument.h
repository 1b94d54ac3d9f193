#pragma once

#include <QByteArray>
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
class IniDocument {
public:
    explicit IniDocument(const QByteArray &bytes = {});

    // Some line is damaged (not UTF-8, or of none of the kinds above).
    bool isDamaged() const { return m_damaged; }

    std::optional<QString> value(QStringView section, QStringView key) const;
    bool hasSection(QStringView section) const;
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
    // made only after the file as it was has been copied.
    QByteArray toBytes() const;

private:
    enum class Kind { Blank, Comment, Section, Key, Damaged };
    struct Line {
        QByteArray text; // without its line end
        QByteArray end;  // "\n", "\r\n", or empty for a last line without one
        Kind kind = Kind::Blank;
        int section = -1;   // index into m_sections of the section it is in
        qsizetype name = 0; // Section: start of the name; Key: end of the key
        qsizetype nameLength = 0;
    };

    int sectionIndex(QStringView section) const;
    qsizetype lastKeyLine(int section, const QByteArray &key) const;
    QByteArray newLineEnd() const;

    QByteArray m_bom;
    std::vector<Line> m_lines;
    std::vector<QByteArray> m_sections; // names, in order of first appearance
    bool m_damaged = false;
};
