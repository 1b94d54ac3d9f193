/*
 * Stores a lamp's new place or state before telling the panel, which reads it back; unchanged
 * values stop here.
 */
#include "clock/Lamp.h"

#include "clock/LampPanel.h"

void Lamp::setGeometry(const QRect &place)
{
    if (place == m_place)
        return;
    const QRect from = m_place;
    m_place = place;
    m_panel.lampMoved(*this, from);
}

void Lamp::setVisible(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    m_panel.lampSwitched(*this);
}
