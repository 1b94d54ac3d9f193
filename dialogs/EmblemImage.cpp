/*
 * Draws the label's pixmap from a cached copy, rebuilt when the pixel size, the screen ratio or
 * the pixmap's key differs.
 */
#include "dialogs/EmblemImage.h"

#include "dialogs/Emblem.h"

#include <QPainter>

void EmblemImage::paintEvent(QPaintEvent *)
{
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    if (m_stretched.size() != pixels || m_stretchedFrom != picture.cacheKey()
        || m_stretched.devicePixelRatio() != ratio) {
        m_stretched = Emblem::stretched(picture.toImage(), pixels);
        // Makes the copy draw one to one: width 41 at ratio 1.5 gives 62 pixels.
        m_stretched.setDevicePixelRatio(ratio);
        m_stretchedFrom = picture.cacheKey();
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_stretched);
}
