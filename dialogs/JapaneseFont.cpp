/*
 * Looks for the listed faces in order of preference and builds label fonts from the first one
 * installed.
 */
#include "dialogs/JapaneseFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace JapaneseFont {

QString family() {
    // Searched once, on the first call; a face installed later goes unnoticed until a restart.
    static const QString face = [] {
        const QStringList faces{QStringLiteral("ＭＳ Ｐゴシック"),  QStringLiteral("MS PGothic"),
                                QStringLiteral("IPAPGothic"),       QStringLiteral("IPAGothic"),
                                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic")};
        for (const QString &f : faces) {
            if (QFontDatabase::hasFamily(f))
                return f;
        }
        return QString();
    }();
    return face;
}

QFont label(qreal pointSize) {
    QFont font;
    const QString face = family();
    // With none found, the application's default family stays.
    if (!face.isEmpty())
        font.setFamily(face);
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace JapaneseFont
