/*
 * Turns stored text into range-checked integers and back; both readers share one parser and differ
 * only in the limits they pass.
 */
#include "settings/SettingValue.h"

#include <limits>

namespace {

std::optional<qint64> toInteger(QStringView text, qint64 min, qint64 max)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        i = 1;
    }
    // Blank text or a lone sign has no digits and would otherwise come out as 0.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // One past max must survive here because the sign is applied later: "-32768" reaches 32768
        // with max 32767, while "32768" fails the range check below.
        if (value > max + 1) // past any range we accept; stop before overflow
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

namespace SettingValue {

std::optional<qint16> toInt16(QStringView text)
{
    const auto v =
        toInteger(text, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    if (!v)
        return std::nullopt;
    return static_cast<qint16>(*v);
}

std::optional<qint32> toInt32(QStringView text)
{
    const auto v =
        toInteger(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    if (!v)
        return std::nullopt;
    return static_cast<qint32>(*v);
}

QString fromNumber(qint64 value)
{
    // QString::number ignores the locale, so no group separators appear that toInteger would
    // refuse.
    return QString::number(value);
}

QString fromFlag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace SettingValue
