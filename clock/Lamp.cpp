#include "clock/Lamp.h"

#include "clock/LampPanel.h"

void Lamp::setGeometry(const QRect &place)
{
    if (place == m_place)
        return;
    if (m_lit)
        m_panel.update(m_place);
    m_place = place;
    if (m_lit)
        m_panel.update(m_place);
}

void Lamp::setVisible(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    m_panel.update(m_place);
}
