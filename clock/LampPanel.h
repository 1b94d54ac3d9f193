#pragma once

#include "clock/Lamp.h"
#include "model/Pendulum.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <memory>

class ServerLamps;

// The black area below the menu bar, which also shows the lit lamps of the
// pendulum. Where the window system can, the display server draws the
// lamps itself (see ServerLamps) and switching one paints nothing here;
// elsewhere a lamp that lights or goes dark repaints its own place only,
// from the lamp picture scaled once to the lamps' size.
class LampPanel : public QWidget {
    Q_OBJECT
public:
    LampPanel(const QPixmap &picture, QWidget *parent = nullptr);
    ~LampPanel() override;

    Lamp *lamp(int i) const { return m_lamps[static_cast<std::size_t>(i)].get(); }

    // Called by the lamps.
    void lampMoved(const Lamp &lamp, const QRect &from);
    void lampSwitched(const Lamp &lamp);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const QPixmap &scaled(QSize size);
    QImage onBlack(QSize size);
    QRect placeInWindow(const Lamp &lamp) const;
    void startServerLamps();

    QImage m_picture;
    QPixmap m_scaled;
    std::array<std::unique_ptr<Lamp>, Pendulum::LampCount> m_lamps;
    std::unique_ptr<ServerLamps> m_server;
    QWidget *m_watched = nullptr;
};
