#include "settings/IniDocument.h"

#include "settings/IniValue.h"

namespace {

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

} // namespace

IniDocument::IniDocument(const QByteArray &bytes)
{
    qsizetype pos = 0;
    if (bytes.startsWith("\xef\xbb\xbf")) {
        m_bom = bytes.first(3);
        pos = 3;
    }
    int section = -1;
    m_lines.reserve(bytes.count('\n') + 1);
    while (pos < bytes.size()) {
        qsizetype newline = bytes.indexOf('\n', pos);
        Line line;
        qsizetype end = newline < 0 ? bytes.size() : newline;
        if (newline >= 0) {
            const bool crlf = end > pos && bytes[end - 1] == '\r';
            if (crlf)
                --end;
            line.end = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
        }
        line.text = bytes.sliced(pos, end - pos);
        pos = newline < 0 ? bytes.size() : newline + 1;

        const QByteArrayView text(line.text);
        const QByteArrayView content = trimmed(text);
        if (!isUtf8Text(text)) {
            line.kind = Kind::Damaged;
        } else if (content.isEmpty()) {
            line.kind = Kind::Blank;
        } else if (content.front() == ';' || content.front() == '#') {
            line.kind = Kind::Comment;
        } else if (content.front() == '[') {
            if (content.size() >= 2 && content.back() == ']') {
                line.kind = Kind::Section;
                const qsizetype open = leadingBlanks(text) + 1;
                const QByteArrayView inner = text.sliced(open, text.size() - open);
                const qsizetype close = inner.lastIndexOf(']');
                const QByteArrayView name = trimmed(inner.first(close));
                line.name = open + leadingBlanks(inner);
                line.nameLength = name.size();
                const QByteArray key = name.toByteArray();
                section = -1;
                for (size_t i = 0; i < m_sections.size(); ++i) {
                    if (m_sections[i] == key)
                        section = int(i);
                }
                if (section < 0) {
                    m_sections.push_back(key);
                    section = int(m_sections.size()) - 1;
                }
            } else {
                line.kind = Kind::Damaged;
            }
        } else if (const qsizetype equals = text.indexOf('=');
                   equals >= 0 && !trimmed(text.first(equals)).isEmpty()) {
            line.kind = Kind::Key;
            line.name = leadingBlanks(text);
            line.nameLength = trimmed(text.first(equals)).size();
        } else {
            line.kind = Kind::Damaged;
        }
        line.section = section;
        m_damaged = m_damaged || line.kind == Kind::Damaged;
        m_lines.push_back(std::move(line));
    }
}

int IniDocument::sectionIndex(QStringView section) const
{
    const QByteArray name = section.toUtf8();
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (m_sections[i] == name)
            return int(i);
    }
    return -1;
}

qsizetype IniDocument::lastKeyLine(int section, const QByteArray &key) const
{
    for (qsizetype i = qsizetype(m_lines.size()) - 1; i >= 0; --i) {
        const Line &line = m_lines[size_t(i)];
        if (line.kind == Kind::Key && line.section == section
            && QByteArrayView(line.text).sliced(line.name, line.nameLength) == key)
            return i;
    }
    return -1;
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    const int s = sectionIndex(section);
    if (s < 0)
        return std::nullopt;
    const qsizetype i = lastKeyLine(s, key.toUtf8());
    if (i < 0)
        return std::nullopt;
    const QByteArrayView text(m_lines[size_t(i)].text);
    return IniValue::decode(trimmed(text.sliced(text.indexOf('=') + 1)));
}

bool IniDocument::hasSection(QStringView section) const
{
    return sectionIndex(section) >= 0;
}

QStringList IniDocument::sections() const
{
    QStringList names;
    for (const Line &line : m_lines) {
        if (line.kind != Kind::Section)
            continue;
        const QString name = QString::fromUtf8(m_sections[size_t(line.section)]);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

QStringList IniDocument::keys(QStringView section) const
{
    const int s = sectionIndex(section);
    QStringList names;
    for (const Line &line : m_lines) {
        if (line.kind != Kind::Key || line.section != s || s < 0)
            continue;
        const QString name =
            QString::fromUtf8(QByteArrayView(line.text).sliced(line.name, line.nameLength));
        if (!names.contains(name))
            names << name;
    }
    return names;
}

QByteArray IniDocument::newLineEnd() const
{
    for (const Line &line : m_lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QByteArrayLiteral("\n");
}

void IniDocument::setValue(QStringView section, QStringView key, const QString &value)
{
    const QByteArray name = key.toUtf8();
    const QByteArray encoded = IniValue::encode(value);
    int s = sectionIndex(section);
    if (s >= 0) {
        if (const qsizetype i = lastKeyLine(s, name); i >= 0) {
            // Keep the key as written and the blanks around "=".
            Line &line = m_lines[size_t(i)];
            const qsizetype equals = line.text.indexOf('=');
            const qsizetype start =
                equals + 1 + leadingBlanks(QByteArrayView(line.text).sliced(equals + 1));
            line.text = line.text.first(start) + encoded;
            return;
        }
    }
    const QByteArray end = newLineEnd();
    Line added;
    added.text = name + '=' + encoded;
    added.end = end;
    added.kind = Kind::Key;
    added.nameLength = name.size();
    if (s >= 0) {
        // After the last key of the section's last header (or the header).
        qsizetype at = -1;
        for (qsizetype i = qsizetype(m_lines.size()) - 1; i >= 0; --i) {
            const Line &line = m_lines[size_t(i)];
            if (line.section != s)
                continue;
            if (line.kind == Kind::Key || line.kind == Kind::Section) {
                at = i;
                break;
            }
        }
        if (m_lines[size_t(at)].end.isEmpty())
            m_lines[size_t(at)].end = end;
        added.section = s;
        m_lines.insert(m_lines.begin() + at + 1, std::move(added));
        return;
    }
    if (!m_lines.empty()) {
        if (m_lines.back().end.isEmpty())
            m_lines.back().end = end;
        const bool contentAbove = std::any_of(m_lines.begin(), m_lines.end(), [](const Line &l) {
            return l.kind != Kind::Blank && l.kind != Kind::Damaged;
        });
        if (contentAbove && m_lines.back().kind != Kind::Blank) {
            Line blank;
            blank.end = end;
            blank.section = m_lines.back().section;
            m_lines.push_back(std::move(blank));
        }
    }
    m_sections.push_back(section.toUtf8());
    s = int(m_sections.size()) - 1;
    Line header;
    header.text = '[' + m_sections.back() + ']';
    header.end = end;
    header.kind = Kind::Section;
    header.section = s;
    header.name = 1;
    header.nameLength = m_sections.back().size();
    m_lines.push_back(std::move(header));
    added.section = s;
    m_lines.push_back(std::move(added));
}

bool IniDocument::removeSection(QStringView section)
{
    const int s = sectionIndex(section);
    if (s < 0)
        return false;
    std::erase_if(
        m_lines, [s](const Line &line) { return line.section == s && line.kind != Kind::Comment; });
    // The section's name stays known but empty: a later write adds a new
    // header at the end.
    m_sections[size_t(s)] = QByteArray("\n"); // a name no header can have
    return true;
}

QByteArray IniDocument::toBytes() const
{
    qsizetype size = m_bom.size();
    for (const Line &line : m_lines)
        size += line.text.size() + line.end.size();
    QByteArray bytes;
    bytes.reserve(size);
    bytes += m_bom;
    for (const Line &line : m_lines) {
        if (line.kind == Kind::Damaged)
            continue;
        bytes += line.text;
        bytes += line.end;
    }
    return bytes;
}
