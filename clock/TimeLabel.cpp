#include "clock/TimeLabel.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

TimeLabel::TimeLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QRect TimeLabel::changedPart(const QString &before, const QString &after) const
{
    const QRect contents = contentsRect();
    if (before.size() != after.size() || before.isEmpty() || textFormat() != Qt::PlainText
        || wordWrap())
        return contents;
    m_advances.use(font());
    if (!m_advances.additive(before) || !m_advances.additive(after))
        return laidOutPart(before, after);
    const qreal width = m_advances.width(before);
    if (m_advances.width(after) != width)
        return contents;
    qsizetype first = 0;
    while (first < before.size() && before[first] == after[first])
        ++first;
    if (first == before.size())
        return {};
    qsizetype last = before.size() - 1;
    while (before[last] == after[last])
        --last;
    // The characters before |first| are the same in both texts, and so
    // are their advances; the line is equally wide, so the characters
    // after |last| stand where they stood. Ink may reach beyond a glyph's
    // advance, and a pixel more covers smoothing and rounding.
    const qreal left =
        m_advances.position(before, first)
        - std::max(m_advances.overhangLeft(before[first]), m_advances.overhangLeft(after[first]))
        - 1;
    const qreal right =
        std::max(m_advances.position(before, last + 1), m_advances.position(after, last + 1))
        + std::max(m_advances.overhangRight(before[last]), m_advances.overhangRight(after[last]))
        + 1;
    const int line = lineLeft(before, width);
    const QRect part(QPoint(line + int(std::floor(left)), contents.top()),
                     QPoint(line + int(std::ceil(right)) - 1, contents.bottom()));
    return part & contents;
}

int TimeLabel::lineLeft(const QString &text, qreal width) const
{
    const QRect contents = contentsRect();
    if (contents != m_linesContents || alignment() != m_linesAlignment || font() != m_linesFont) {
        m_lines.clear();
        m_linesContents = contents;
        m_linesAlignment = alignment();
        m_linesFont = font();
    }
    for (const Line &line : std::as_const(m_lines)) {
        if (line.width == width)
            return line.left;
    }
    // A handful of widths come round: the digits of a face differ little.
    const int left =
        style()->itemTextRect(fontMetrics(), contents, alignment(), isEnabled(), text).left();
    m_lines.append({width, left});
    return left;
}

QRect TimeLabel::laidOutPart(const QString &before, const QString &after) const
{
    const QRect contents = contentsRect();
    const QFontMetricsF metrics(font());
    const qreal width = metrics.horizontalAdvance(before);
    if (before.size() != after.size() || before.isEmpty() || textFormat() != Qt::PlainText
        || wordWrap() || metrics.horizontalAdvance(after) != width)
        return contents;
    qsizetype first = 0;
    while (first < before.size() && before[first] == after[first])
        ++first;
    if (first == before.size())
        return {};
    qsizetype last = before.size() - 1;
    while (before[last] == after[last])
        --last;
    // Where the glyphs from first to last begin and end: the same for both
    // texts, as they are equally wide and alike before and after. Ink may
    // reach beyond a glyph's advance (a negative bearing), and a pixel more
    // covers smoothing and rounding.
    const qreal left = std::min(metrics.horizontalAdvance(before.left(first)),
                                metrics.horizontalAdvance(after.left(first)))
                       - std::max({-metrics.leftBearing(before[first]),
                                   -metrics.leftBearing(after[first]), qreal(0)})
                       - 1;
    const qreal right = std::max(metrics.horizontalAdvance(before.left(last + 1)),
                                 metrics.horizontalAdvance(after.left(last + 1)))
                        + std::max({-metrics.rightBearing(before[last]),
                                    -metrics.rightBearing(after[last]), qreal(0)})
                        + 1;
    const QRect line =
        style()->itemTextRect(fontMetrics(), contents, alignment(), isEnabled(), before);
    const QRect part(QPoint(line.left() + int(std::floor(left)), contents.top()),
                     QPoint(line.left() + int(std::ceil(right)) - 1, contents.bottom()));
    return part & contents;
}

void TimeLabel::setTime(const QString &text, bool now)
{
    if (text == this->text()) {
        prepare();
        return;
    }
    // A minimized window draws nothing, and the next time it is shown it is
    // drawn whole: finding the changed digits would be work for no one.
    if (window()->isMinimized()) {
        setText(text);
        return;
    }
    const QRect part = changedPart(this->text(), text);
    if (!updatesEnabled() || part == contentsRect()) {
        setText(text);
        if (now)
            repaint();
        return;
    }
    // QLabel::setText marks all its contents for drawing. Held back the
    // way QWidget::setUpdatesEnabled holds them (which, switched on again,
    // would mark the whole label too), only the changed part is drawn.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    if (now)
        repaint(part);
    else
        update(part);
}

void TimeLabel::prepare()
{
    // Between the seconds, not at one: asking QLabel costs a layout of the
    // line, which the second to come then need not wait for.
    const QString line = text();
    // Most ticks find the line of the second before still in place. What
    // changes without an event (the screen's resolution, say) the drawing
    // finds by itself, and draws the plain way until the next second.
    if (!m_prepared.isNull() && line == m_prepared)
        return;
    if (line.isEmpty() || textFormat() != Qt::PlainText || wordWrap() || !isVisible()
        || window()->isMinimized())
        return;
    m_advances.use(font());
    if (!m_advances.additive(line))
        return;
    if (drawnFor() != m_drawnFor) {
        forgetDrawn();
        m_drawnFor = drawnFor();
    }
    const qreal width = m_advances.width(line);
    if (std::none_of(m_drawn.cbegin(), m_drawn.cend(),
                     [width](const Drawn &d) { return d.width == width; })) {
        m_asking = true;
        m_drawn.append({width, LabelLine::of(*this)});
        m_asking = false;
    }
    m_prepared = line;
}

void TimeLabel::forgetDrawn()
{
    m_drawn.clear();
    m_prepared = QString();
}

TimeLabel::DrawnFor TimeLabel::drawnFor() const
{
    return {alignment(), margin(), indent(), logicalDpiY(), devicePixelRatio()};
}

void TimeLabel::paintEvent(QPaintEvent *event)
{
    const QString line = text();
    if (m_asking || line.isEmpty() || textFormat() != Qt::PlainText || wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    m_advances.use(font());
    if (!m_advances.additive(line) || drawnFor() != m_drawnFor) {
        QLabel::paintEvent(event);
        return;
    }
    const qreal width = m_advances.width(line);
    const auto drawn = std::find_if(m_drawn.cbegin(), m_drawn.cend(),
                                    [width](const Drawn &d) { return d.width == width; });
    if (drawn == m_drawn.cend() || !drawn->line.isValid()) {
        QLabel::paintEvent(event);
        return;
    }
    // The characters whose ink may reach into the area, with a pixel more
    // for smoothing and rounding, in the order the line draws them: where
    // two of them overlap, the later one is drawn over the earlier.
    const QRect area = event->rect();
    const QPointF origin = drawn->line.origin();
    qsizetype first = -1;
    qsizetype last = -1;
    qreal at = origin.x();
    for (qsizetype i = 0; i < line.size(); ++i) {
        const qreal next = at + m_advances.advance(line[i]);
        const qreal left = at - m_advances.overhangLeft(line[i]) - 1;
        const qreal right = next + m_advances.overhangRight(line[i]) + 1;
        if (right >= area.left() && left <= area.right() + 1) {
            if (first < 0)
                first = i;
            last = i;
        }
        at = next;
    }
    if (first < 0)
        return;
    QPainter painter(this);
    painter.setPen(drawn->line.pen());
    painter.drawText(QPointF(origin.x() + m_advances.position(line, first), origin.y()),
                     line.mid(first, last - first + 1));
}

void TimeLabel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ContentsRectChange:
        forgetDrawn();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

void TimeLabel::resizeEvent(QResizeEvent *event)
{
    forgetDrawn();
    QLabel::resizeEvent(event);
}
