#include "clock/LampPanel.h"

#include "platform/ServerLamps.h"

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
    for (int i = 0; i < Pendulum::LampCount; ++i)
        m_lamps[static_cast<std::size_t>(i)] = std::make_unique<Lamp>(*this, i);
}

LampPanel::~LampPanel() = default;

// Scaled as a label stretches its picture, so the lamps look as they did
// when each was a label of its own.
const QPixmap &LampPanel::scaled(QSize size)
{
    if (m_scaled.size() != size)
        m_scaled = QPixmap::fromImage(
            m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return m_scaled;
}

// A lit lamp as this panel paints it, for the server to show.
QImage LampPanel::onBlack(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, scaled(size));
    return image;
}

QRect LampPanel::placeInWindow(const Lamp &lamp) const
{
    const QRect place = lamp.geometry();
    if (!place.isValid())
        return {};
    return place.translated(mapTo(window(), QPoint(0, 0)));
}

void LampPanel::startServerLamps()
{
    QWidget *top = window();
    if (top != m_watched) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = top;
        top->installEventFilter(this);
    }
    m_server = ServerLamps::create(*top, Pendulum::LampCount,
                                   [this](QSize size) { return onBlack(size); });
    if (!m_server)
        return;
    for (const auto &lamp : m_lamps) {
        m_server->setLit(lamp->index(), !lamp->isHidden());
        m_server->setPlace(lamp->index(), placeInWindow(*lamp));
    }
    m_server->setWindowSeen(!top->isMinimized());
    // What this panel painted of the lamps is under theirs now.
}

void LampPanel::lampMoved(const Lamp &lamp, const QRect &from)
{
    if (m_server) {
        m_server->setPlace(lamp.index(), placeInWindow(lamp));
    } else if (!lamp.isHidden()) {
        update(from);
        update(lamp.geometry());
    }
}

void LampPanel::lampSwitched(const Lamp &lamp)
{
    if (m_server)
        m_server->setLit(lamp.index(), !lamp.isHidden());
    else
        update(lamp.geometry());
}

bool LampPanel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // The top-level window has its native window by now.
        if (!m_server)
            startServerLamps();
        else
            m_server->setShown(true);
        break;
    case QEvent::Hide:
        if (m_server)
            m_server->setShown(false);
        break;
    case QEvent::Move:
        if (m_server) {
            for (const auto &lamp : m_lamps)
                m_server->setPlace(lamp->index(), placeInWindow(*lamp));
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool LampPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Minimized, the lamps are not seen: switching them sends nothing.
    if (watched == m_watched && event->type() == QEvent::WindowStateChange && m_server)
        m_server->setWindowSeen(!window()->isMinimized());
    // A new native window took the lamps' windows with the old one: the
    // lamps start again in the new one, or are painted here until then.
    if (watched == m_watched && event->type() == QEvent::WinIdChange && m_server) {
        m_server->release();
        m_server.reset();
        update();
        if (isVisible())
            startServerLamps();
    }
    return QWidget::eventFilter(watched, event);
}

void LampPanel::paintEvent(QPaintEvent *event)
{
    // The background is filled already; only lit lamps in the area to
    // paint are drawn, unless the server draws them.
    if (m_server)
        return;
    QPainter painter(this);
    for (const auto &lamp : m_lamps) {
        const QRect place = lamp->geometry();
        if (!lamp->isHidden() && place.isValid() && event->region().intersects(place))
            painter.drawPixmap(place.topLeft(), scaled(place.size()));
    }
}
