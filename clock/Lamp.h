#pragma once

#include <QRect>

class LampPanel;

// One lamp of the pendulum: a place on the lamp panel, lit or dark. It is
// no widget of its own: lighting or darkening it redraws just its place.
class Lamp {
public:
    Lamp(LampPanel &panel, int index)
        : m_panel(panel)
        , m_index(index)
    {}
    Lamp(const Lamp &) = delete;
    Lamp &operator=(const Lamp &) = delete;

    int index() const { return m_index; }
    QRect geometry() const { return m_place; }
    void setGeometry(const QRect &place);
    void setGeometry(int left, int top, int width, int height)
    {
        setGeometry(QRect(left, top, width, height));
    }

    // Lit: shows the lamp picture, stretched to its place; dark at start.
    void setVisible(bool lit);
    bool isHidden() const { return !m_lit; }

private:
    LampPanel &m_panel;
    int m_index;
    QRect m_place;
    bool m_lit = false;
};
