/*
 * Reads INI text into a list of classified lines, answers and edits by section and key, and writes
 * the result back with untouched lines byte for byte as they were. A line is a range of the
 * original bytes until an edit gives it a text of its own; name positions count from the line's
 * start, so they work for both. Lookups walk the lines in order, a header switching its section on
 * or off, and the last matching key wins. Damaged lines stay in the list but are left out on
 * writing. Two static readers answer from raw bytes by the same line rules without building a
 * document.
 */
#include "settings/IniDocument.h"

#include "settings/IniValue.h"

#include <QSet>

namespace {

// A carriage return is not a blank: only the one directly before a newline is taken off, and a
// further one counts as text, so "[a]" followed by a stray one is damaged.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Gives the offset that trimmed() loses, needed to store where a name begins within its line.
qsizetype leadingBlanks(QByteArrayView text)
{
    qsizetype n = 0;
    while (n < text.size() && isBlank(text[n]))
        ++n;
    return n;
}

// Well-formed UTF-8 without NUL (no overlong forms, no surrogates).
bool isUtf8Text(QByteArrayView text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c == 0)
                return false;
            ++i;
            continue;
        }
        int more = 0;
        // The smallest code that needs this many bytes, against overlong forms: C0 AF decodes to
        // 0x2F, below 0x80, and is refused. ED A0 80 gives 0xD800, a surrogate, and is refused by
        // the range check.
        unsigned min = 0;
        unsigned code = 0;
        if ((c & 0xe0) == 0xc0) {
            more = 1, min = 0x80, code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            more = 2, min = 0x800, code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            more = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            // The bound is tested first, so a sequence cut off by the end of the text is refused
            // without reading past it.
            if (i + k >= n || (p[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3f);
        }
        if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += more + 1;
    }
    return true;
}

constexpr QByteArrayView Bom("\xef\xbb\xbf");

QByteArrayView endText(bool crlf)
{
    return crlf ? QByteArrayView("\r\n") : QByteArrayView("\n");
}

// Calls |line(text, crlf, hasEnd)| for each line of |bytes| after a
// byte-order mark; text without its end.
template <typename Line> void forEachLine(QByteArrayView bytes, Line line)
{
    // Positions still count from the start of the bytes, mark included. Empty input, or a mark
    // alone, gives no line at all, and a final newline is not followed by an extra empty line.
    qsizetype pos = bytes.startsWith(Bom) ? Bom.size() : 0;
    while (pos < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', pos);
        qsizetype end = newline < 0 ? bytes.size() : newline;
        // For "a=1\r\n" the newline is at 4 and the end moves back to 3, so the text is 3 long and
        // the next line starts at 5. An empty line has no byte of its own to look at, hence the
        // test against pos.
        const bool crlf = newline >= 0 && end > pos && bytes[end - 1] == '\r';
        if (crlf)
            --end;
        line(pos, end - pos, crlf, newline >= 0);
        pos = newline < 0 ? bytes.size() : newline + 1;
    }
}

// For key lines only, which are sure to hold "=". The first one divides, so "a = b=c" has the
// value "b=c".
QByteArrayView valueOf(QByteArrayView keyLine)
{
    return trimmed(keyLine.sliced(keyLine.indexOf('=') + 1));
}

} // namespace

IniDocument::Parsed IniDocument::parse(QByteArrayView text)
{
    Parsed parsed;
    const QByteArrayView content = trimmed(text);
    // Comes before the other tests, so a comment with malformed bytes is damaged too.
    if (!isUtf8Text(text)) {
        parsed.kind = Kind::Damaged;
    } else if (content.isEmpty()) {
        parsed.kind = Kind::Blank;
    } else if (content.front() == ';' || content.front() == '#') {
        parsed.kind = Kind::Comment;
    } else if (content.front() == '[') {
        if (content.size() >= 2 && content.back() == ']') {
            parsed.kind = Kind::Section;
            // In "  [ a ]" the bracket is at 2, so open is 3; one more blank puts the name at 4,
            // with length 1. The last "]" closes, so a name may itself hold one.
            const qsizetype open = leadingBlanks(text) + 1;
            const QByteArrayView inner = text.sliced(open);
            const qsizetype close = inner.lastIndexOf(']');
            parsed.name = open + leadingBlanks(inner);
            parsed.nameLength = trimmed(inner.first(close)).size();
        } else {
            parsed.kind = Kind::Damaged;
        }
    } else if (const qsizetype equals = text.indexOf('=');
               equals >= 0 && !trimmed(text.first(equals)).isEmpty()) {
        parsed.kind = Kind::Key;
        parsed.name = leadingBlanks(text);
        parsed.nameLength = trimmed(text.first(equals)).size();
    } else {
        parsed.kind = Kind::Damaged;
    }
    return parsed;
}

IniDocument::IniDocument(const QByteArray &bytes)
    : m_bytes(bytes)
{
    const QByteArrayView all(m_bytes);
    m_bom = all.startsWith(Bom);
    m_lines.reserve(size_t(all.count('\n') + 1));
    forEachLine(all, [&](qsizetype start, qsizetype length, bool crlf, bool hasEnd) {
        const Parsed parsed = parse(all.sliced(start, length));
        Line line;
        line.start = qint32(start);
        line.length = qint32(length);
        line.end = !hasEnd ? End::None : crlf ? End::CrLf : End::Lf;
        line.kind = parsed.kind;
        line.name = qint32(parsed.name);
        line.nameLength = qint32(parsed.nameLength);
        // Blank lines and comments count as settings lines here; only damaged ones do not.
        if (line.kind == Kind::Damaged)
            m_damaged = true;
        else
            ++m_settingsLines;
        m_lines.push_back(line);
    });
}

std::optional<QString> IniDocument::valueIn(const QByteArray &bytes, QStringView section,
                                            QStringView key)
{
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyName = key.toUtf8();
    const QByteArrayView all(bytes);
    // Keys above the first header belong to no section, not even to one with an empty name.
    bool inSection = false;
    std::optional<QByteArrayView> found;
    forEachLine(all, [&](qsizetype start, qsizetype length, bool, bool) {
        const QByteArrayView text = all.sliced(start, length);
        // No early return on a match: a later duplicate, perhaps in a second section of the same
        // name, replaces the earlier one, as in value().
        const Parsed parsed = parse(text);
        if (parsed.kind == Kind::Section)
            inSection = text.sliced(parsed.name, parsed.nameLength) == sectionName;
        else if (parsed.kind == Kind::Key && inSection
                 && text.sliced(parsed.name, parsed.nameLength) == keyName)
            found = valueOf(text);
    });
    if (!found)
        return std::nullopt;
    return IniValue::decode(*found);
}

IniDocument::Soundness IniDocument::soundnessOf(const QByteArray &bytes)
{
    Soundness soundness;
    bool anyLine = false;
    bool anySettingsLine = false;
    const QByteArrayView all(bytes);
    forEachLine(all, [&](qsizetype start, qsizetype length, bool, bool) {
        anyLine = true;
        if (parse(all.sliced(start, length)).kind == Kind::Damaged)
            soundness.damaged = true;
        else
            anySettingsLine = true;
    });
    // A file without lines passes as holding settings; one made up of damaged lines alone does
    // not. A mixed file is both damaged and holding settings.
    soundness.holdsSettings = !anyLine || anySettingsLine;
    return soundness;
}

QByteArrayView IniDocument::text(const Line &line) const
{
    return line.changed >= 0 ? QByteArrayView(m_texts[size_t(line.changed)])
                             : QByteArrayView(m_bytes).sliced(line.start, line.length);
}

QByteArrayView IniDocument::name(const Line &line) const
{
    return text(line).sliced(line.name, line.nameLength);
}

// Adds a text rather than replacing one, so the indices other lines hold stay right. The caller
// must see that the line's name position fits the new text.
void IniDocument::setText(Line &line, const QByteArray &text)
{
    line.changed = qint32(m_texts.size());
    m_texts.push_back(text);
}

// Visits the header too, and every part of a section that appears more than once. The visitor
// holds a reference into m_lines, so it must not insert or remove lines.
template <typename Visit> void IniDocument::forEachIn(QByteArrayView section, Visit visit) const
{
    bool in = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.kind == Kind::Section)
            in = name(line) == section;
        if (in)
            visit(qsizetype(i), line);
    }
}

qsizetype IniDocument::lastKeyLine(QByteArrayView section, QByteArrayView key) const
{
    qsizetype found = -1;
    forEachIn(section, [&](qsizetype i, const Line &line) {
        if (line.kind == Kind::Key && name(line) == key)
            found = i;
    });
    return found;
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    const qsizetype i = lastKeyLine(section.toUtf8(), key.toUtf8());
    if (i < 0)
        return std::nullopt;
    return IniValue::decode(valueOf(text(m_lines[size_t(i)])));
}

// cppcheck-suppress unusedFunction ; the tests list what a file holds
QStringList IniDocument::sections() const
{
    QStringList names;
    // Views suffice, as the document does not change while they are held. A repeated section is
    // listed once, where it first appears.
    QSet<QByteArrayView> listed;
    for (const Line &line : m_lines) {
        if (line.kind != Kind::Section || listed.contains(name(line)))
            continue;
        listed.insert(name(line));
        names << IniValue::text(name(line));
    }
    return names;
}

// cppcheck-suppress unusedFunction ; the tests list what a file holds
QStringList IniDocument::keys(QStringView section) const
{
    QStringList names;
    QSet<QByteArrayView> listed;
    forEachIn(section.toUtf8(), [&](qsizetype, const Line &line) {
        if (line.kind != Kind::Key || listed.contains(name(line)))
            return;
        listed.insert(name(line));
        names << IniValue::text(name(line));
    });
    return names;
}

// The first line that has an end decides for added lines, even in a file that mixes both kinds.
IniDocument::End IniDocument::newLineEnd() const
{
    for (const Line &line : m_lines) {
        if (line.end != End::None)
            return line.end;
    }
    return End::Lf;
}

void IniDocument::setValue(QStringView section, QStringView key, const QString &value)
{
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyName = key.toUtf8();
    const QByteArray encoded = IniValue::encode(value);
    // The key's last line, and the section's last key or header.
    qsizetype keyLine = -1;
    // Trailing blanks and comments do not move this, so with "[a]", "x=1", an empty line and
    // "[b]", a new key goes right below "x=1".
    qsizetype last = -1;
    forEachIn(sectionName, [&](qsizetype i, const Line &line) {
        if (line.kind == Kind::Key && name(line) == keyName)
            keyLine = i;
        if (line.kind == Kind::Key || line.kind == Kind::Section)
            last = i;
    });
    if (keyLine >= 0) {
        // Keep the key as written and the blanks around "=".
        Line &line = m_lines[size_t(keyLine)];
        const QByteArrayView old = text(line);
        const qsizetype equals = old.indexOf('=');
        // In "size = 10" the "=" is at 5 and start is 7, so "size = " is kept and the new value
        // follows. The name does not move, so its stored position stays right.
        const qsizetype start = equals + 1 + leadingBlanks(old.sliced(equals + 1));
        setText(line, old.first(start).toByteArray() + encoded);
        return;
    }
    const End end = newLineEnd();
    Line added;
    setText(added, keyName + '=' + encoded);
    added.end = end;
    added.kind = Kind::Key;
    added.nameLength = qint32(keyName.size());
    ++m_settingsLines;
    if (last >= 0) {
        // The file's last line may lack an end; without one the added key would run on in the same
        // line.
        if (m_lines[size_t(last)].end == End::None)
            m_lines[size_t(last)].end = end;
        m_lines.insert(m_lines.begin() + last + 1, added);
        return;
    }
    if (!m_lines.empty()) {
        if (m_lines.back().end == End::None)
            m_lines.back().end = end;
        // Damaged lines are not written, so they do not count as content: a header that will come
        // first in the output needs no empty line before it.
        const bool contentAbove = std::any_of(m_lines.begin(), m_lines.end(), [](const Line &l) {
            return l.kind != Kind::Blank && l.kind != Kind::Damaged;
        });
        if (contentAbove && m_lines.back().kind != Kind::Blank) {
            Line blank;
            setText(blank, {});
            blank.end = end;
            m_lines.push_back(blank);
            ++m_settingsLines;
        }
    }
    Line header;
    setText(header, '[' + sectionName + ']');
    header.end = end;
    header.kind = Kind::Section;
    header.name = 1;
    header.nameLength = qint32(sectionName.size());
    m_lines.push_back(header);
    m_lines.push_back(added);
    // Counts the header; the key was counted when it was made.
    ++m_settingsLines;
}

bool IniDocument::removeSection(QStringView section)
{
    // Lines are only marked during the walk and taken out afterwards. Comments stay and from then
    // on lie under whatever section comes before them; blank and damaged lines go with the keys.
    std::vector<bool> going(m_lines.size());
    bool found = false;
    forEachIn(section.toUtf8(), [&](qsizetype i, const Line &line) {
        found = true;
        going[size_t(i)] = line.kind != Kind::Comment;
    });
    if (!found)
        return false;
    size_t kept = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        // Kept lines move down in place; kept never passes i, so no line is overwritten before it
        // is looked at.
        if (!going[i])
            m_lines[kept++] = m_lines[i];
        else if (m_lines[i].kind != Kind::Damaged)
            --m_settingsLines;
    }
    m_lines.resize(kept);
    return true;
}

QByteArray IniDocument::toBytes() const
{
    const QByteArrayView all(m_bytes);
    // An upper bound: the file's mark, one that may be added below, and two bytes for the longest
    // line end.
    qsizetype size = Bom.size() * 2;
    for (const Line &line : m_lines)
        size += text(line).size() + 2;
    QByteArray bytes;
    bytes.reserve(size);
    if (m_bom)
        bytes += Bom;
    // Lines that stand in the file as read, one after the other, are
    // copied as one piece.
    qsizetype runStart = 0;
    qsizetype runEnd = 0;
    auto flush = [&] {
        bytes += all.sliced(runStart, runEnd - runStart);
        runStart = runEnd = 0;
    };
    for (const Line &line : m_lines) {
        if (line.kind == Kind::Damaged)
            continue;
        const QByteArrayView lineText = text(line);
        if (bytes.isEmpty() && runEnd == runStart && lineText.startsWith(Bom))
            bytes += Bom; // else the line's own U+FEFF would read as a mark
        const QByteArrayView end =
            line.end == End::None ? QByteArrayView() : endText(line.end == End::CrLf);
        // The end is compared with the bytes as well, since setValue() may have given an end to a
        // last line that had none; such a line is written out singly.
        if (line.changed < 0 && all.sliced(line.start + line.length).startsWith(end)) {
            // A gap means a line was dropped between: if a run ends at 4 and the next line starts
            // at 9, the bytes from 4 to 8 must not be copied.
            if (runEnd != line.start) {
                flush();
                runStart = line.start;
            }
            runEnd = line.start + line.length + end.size();
            continue;
        }
        // The waiting run stands above this line, so it has to go out first.
        flush();
        bytes += lineText;
        bytes += end;
    }
    flush();
    return bytes;
}
