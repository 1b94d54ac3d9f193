#pragma once

#include "clock/Lamp.h"
#include "model/Pendulum.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <memory>

// The black area below the menu bar, which also draws the lit lamps of the
// pendulum. A lamp that lights or goes dark repaints its own place only,
// from the lamp picture scaled once to the lamps' size.
class LampPanel : public QWidget {
    Q_OBJECT
public:
    LampPanel(const QPixmap &picture, QWidget *parent = nullptr);

    Lamp *lamp(int i) const { return m_lamps[static_cast<std::size_t>(i)].get(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QPixmap &scaled(QSize size);

    QImage m_picture;
    QPixmap m_scaled;
    std::array<std::unique_ptr<Lamp>, Pendulum::LampCount> m_lamps;
};
