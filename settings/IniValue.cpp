/*
 * Converts one settings value between its bytes in the file and a QString. Decoding first decides
 * whether the raw bytes form a properly closed quoted string; if not, they pass through as plain
 * UTF-8, backslashes included. Otherwise the inside is cut at each escape, and the runs between
 * escapes are converted separately. Encoding goes the other way and emits only escapes that
 * decoding understands, so the two escape tables must change together. Nothing is kept between
 * calls.
 */
#include "settings/IniValue.h"

#include <QStringDecoder>

namespace {

bool isQuoted(QByteArrayView raw)
{
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"')
        return false;
    // Stepping over the byte after a backslash keeps an escaped quote from counting as the end.
    for (qsizetype i = 1; i < raw.size() - 1; ++i) {
        if (raw[i] == '\\')
            ++i;
        else if (raw[i] == '"')
            return false;
    }
    // A backslash before the closing quote escapes it: not closed.
    qsizetype backslashes = 0;
    // An even run is made of escaped backslashes and leaves the quote free: "a\\" is closed, while
    // "a\" is not and is taken literally.
    for (qsizetype i = raw.size() - 2; i > 0 && raw[i] == '\\'; --i)
        ++backslashes;
    return backslashes % 2 == 0;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Returns 0 for a character that is no simple escape. That is unambiguous because no escape here
// yields NUL; \0 goes through the octal branch of decode().
char simpleEscape(char c)
{
    switch (c) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case '"':
    case '\\':
    case '\'':
    case '?':
        return c;
    default:
        return 0;
    }
}

bool needsQuotes(const QString &value)
{
    if (value.isEmpty())
        return false;
    // Bare blanks at the ends would be dropped on reading, and a line break inside would split the
    // line.
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    if (blank(value.front()) || blank(value.back()) || value.front() == u'"')
        return true;
    for (const QChar c : value) {
        if (c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

namespace IniValue {

QString text(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QString decode(QByteArrayView raw)
{
    if (!isQuoted(raw))
        return text(raw);
    const QByteArrayView inner = raw.sliced(1, raw.size() - 2);
    QString result;
    result.reserve(inner.size());
    qsizetype plain = 0; // start of the run of bytes not yet decoded
    // Cutting at a backslash cannot split a character, since UTF-8 uses ASCII bytes only for ASCII
    // characters.
    auto flush = [&](qsizetype end) { result += text(inner.sliced(plain, end - plain)); };
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\' || i + 1 == inner.size())
            continue;
        flush(i);
        const char c = inner[i + 1];
        qsizetype next = i + 2;
        if (const char simple = simpleEscape(c)) {
            result += QLatin1Char(simple);
        } else if (c == 'x') {
            // Digits are taken greedily, so \x41b is the single character U+041B, not "A" and "b".
            // Four digits at most fit one UTF-16 unit.
            char16_t code = 0;
            while (next < inner.size() && next < i + 6 && hexDigit(inner[next]) >= 0)
                code = char16_t(code * 16 + hexDigit(inner[next++]));
            result += QChar(code);
        } else if (c >= '0' && c <= '7') {
            char16_t code = 0;
            next = i + 1;
            while (next < inner.size() && next < i + 4 && inner[next] >= '0' && inner[next] <= '7')
                code = char16_t(code * 8 + (inner[next++] - '0'));
            result += QChar(code);
        } else {
            next = i + 1; // not an escape: the backslash stands for itself
            result += u'\\';
        }
        plain = next;
        // The loop's own increment then lands on next.
        i = next - 1;
    }
    flush(inner.size());
    return result;
}

QByteArray encode(const QString &value)
{
    if (!needsQuotes(value))
        return value.toUtf8();
    QString quoted;
    quoted.reserve(value.size() + 2);
    quoted += u'"';
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"':
            quoted += QStringLiteral("\\\"");
            break;
        case '\\':
            quoted += QStringLiteral("\\\\");
            break;
        case '\a':
            quoted += QStringLiteral("\\a");
            break;
        case '\b':
            quoted += QStringLiteral("\\b");
            break;
        case '\f':
            quoted += QStringLiteral("\\f");
            break;
        case '\n':
            quoted += QStringLiteral("\\n");
            break;
        case '\r':
            quoted += QStringLiteral("\\r");
            break;
        case '\t':
            quoted += QStringLiteral("\\t");
            break;
        case '\v':
            quoted += QStringLiteral("\\v");
            break;
        default:
            // Always three octal digits, such as \037 for 0x1f: decode() stops after three, so a
            // digit that follows in the value stays separate.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                quoted += QStringLiteral("\\%1").arg(c.unicode(), 3, 8, QChar(u'0'));
            else
                quoted += c;
        }
    }
    quoted += u'"';
    return quoted.toUtf8();
}

} // namespace IniValue
