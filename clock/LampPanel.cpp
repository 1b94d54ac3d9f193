#include "clock/LampPanel.h"

#include <QPaintEvent>
#include <QPainter>

LampPanel::LampPanel(const QPixmap &picture, QWidget *parent)
    : QWidget(parent)
    , m_picture(picture.toImage())
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    for (auto &lamp : m_lamps)
        lamp = std::make_unique<Lamp>(*this);
}

// Scaled as a label stretches its picture, so the lamps look as they did
// when each was a label of its own.
const QPixmap &LampPanel::scaled(QSize size)
{
    if (m_scaled.size() != size)
        m_scaled = QPixmap::fromImage(
            m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return m_scaled;
}

void LampPanel::paintEvent(QPaintEvent *event)
{
    // The background is filled already; only lit lamps in the area to
    // paint are drawn.
    QPainter painter(this);
    for (const auto &lamp : m_lamps) {
        const QRect place = lamp->geometry();
        if (!lamp->isHidden() && place.isValid() && event->region().intersects(place))
            painter.drawPixmap(place.topLeft(), scaled(place.size()));
    }
}
