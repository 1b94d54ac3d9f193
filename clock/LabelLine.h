#pragma once

#include <QPen>
#include <QPointF>

class QLabel;

// Where a label draws its line of text, as the label itself draws it: the
// label paints once onto a device that keeps what it is asked to draw
// instead of pixels. A line drawn in one piece with one font is known by
// the point its first character starts from on the baseline and by its
// pen; from there, any run of its characters drawn again at its own place
// comes out as the whole line draws it.
class LabelLine {
public:
    // What |label| draws now, asked of it through QWidget::render(). Not
    // valid where it draws anything but one run of its text.
    static LabelLine of(QLabel &label);

    bool isValid() const { return m_valid; }
    QPointF origin() const { return m_origin; }
    const QPen &pen() const { return m_pen; }

private:
    bool m_valid = false;
    QPointF m_origin;
    QPen m_pen;
};
