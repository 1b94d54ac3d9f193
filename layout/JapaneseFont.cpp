#include "layout/JapaneseFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

namespace JapaneseFont {

QString family()
{
    static const QString face = [] {
        // Best first: IPAPGothic has the metrics of the face the layout was
        // made for; VL PGothic comes closest after it in the width of the
        // clock's digits and in line height; IPAGothic is the fixed-pitch
        // sister of the first; Noto Sans CJK JP has taller lines than the
        // labels were made for.
        const QStringList faces{
            QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
            QStringLiteral("IPAPGothic"),      QStringLiteral("VL PGothic"),
            QStringLiteral("IPAGothic"),       QStringLiteral("Noto Sans CJK JP")};
        for (const QString &f : faces) {
            if (QFontDatabase::hasFamily(f))
                return f;
        }
        return QString();
    }();
    return face;
}

QFont label(qreal pointSize)
{
    QFont font;
    const QString face = family();
    if (!face.isEmpty())
        font.setFamily(face);
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    return font;
}

QFont fitted(QFont font, const QString &text, int width)
{
    qreal widest = 0;
    const QFontMetricsF metrics(font);
    for (const QString &line : text.split(u'\n'))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    if (widest > width && width > 0)
        font.setStretch(qMax(50, int(100 * width / widest)));
    return font;
}

} // namespace JapaneseFont
