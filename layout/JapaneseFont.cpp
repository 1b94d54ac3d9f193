#include "layout/JapaneseFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRectF>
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

namespace {

// Whether the ink of |text| lies inside |box| as a label draws it.
bool inkInside(const QFont &font, const QString &text, QSize box, Qt::Alignment alignment)
{
    const QFontMetricsF metrics(font);
    const QStringList lines = text.split(u'\n');
    const QRectF block = metrics.boundingRect(QRectF(QPointF(0, 0), QSizeF(box)),
                                              int(alignment) | Qt::TextDontClip, text);
    const qreal firstBaseline = block.top() + metrics.ascent();
    qreal top = box.height();
    qreal bottom = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        const QRectF ink = metrics.tightBoundingRect(lines[i]);
        const qreal baseline = firstBaseline + metrics.lineSpacing() * qreal(i);
        top = qMin(top, baseline + ink.top());
        bottom = qMax(bottom, baseline + ink.bottom());
    }
    // The glyphs' boxes come in whole pixels: half of one over the edge
    // is not seen.
    return top >= -0.5 && bottom <= box.height() + 0.5;
}

} // namespace

QFont fittedInBox(QFont font, const QString &text, QSize box, Qt::Alignment alignment)
{
    font = fitted(font, text, box.width());
    const qreal laidOut = font.pointSizeF();
    // In small steps, down to two thirds of the size at most.
    for (qreal size = laidOut; size > laidOut * 2 / 3; size -= 0.25) {
        font.setPointSizeF(size);
        if (inkInside(font, text, box, alignment))
            break;
    }
    return font;
}

} // namespace JapaneseFont
