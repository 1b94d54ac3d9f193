/*
 * Renders a label into a paint device whose engine records text, and turns the record into a
 * LabelLine. Pen changes reach the engine through updateState() and text through drawTextItem(),
 * which pairs each run with the pen current at that moment. Device and engine live for one call of
 * of(), so the run count starts at zero each time.
 */
#include "clock/LabelLine.h"

#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>

namespace {

// Keeps the runs of text it is asked to draw and draws nothing. It claims
// every feature, so that the painter hands text to it as text items rather
// than as shapes.
class TextItemEngine final : public QPaintEngine {
public:
    TextItemEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &changed) override
    {
        // The pen is kept from its last change, since drawTextItem() is not handed one.
        if (changed.state() & QPaintEngine::DirtyPen)
            m_pen = changed.pen();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &,
                   Qt::ImageConversionFlags) override
    {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRect *, int) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    // Each run overwrites the one before, so the kept values stand for the whole line only if
    // m_runs ends at 1.
    void drawTextItem(const QPointF &p, const QTextItem &textItem) override
    {
        ++m_runs;
        m_origin = p;
        m_text = textItem.text();
        m_runPen = m_pen;
    }
    Type type() const override { return QPaintEngine::User; }

    int m_runs = 0;
    QPointF m_origin;
    QString m_text;
    QPen m_runPen;

private:
    QPen m_pen;
};

// A device of the label's size and resolution, so that its font comes out
// as on the screen.
class TextItemDevice final : public QPaintDevice {
public:
    explicit TextItemDevice(const QWidget &like)
        : m_like(like)
    {}

    QPaintEngine *paintEngine() const override { return &m_engine; }
    TextItemEngine &engine() const { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_like.width();
        case PdmHeight:
            return m_like.height();
        case PdmWidthMM:
            return m_like.widthMM();
        case PdmHeightMM:
            return m_like.heightMM();
        case PdmNumColors:
            return m_like.colorCount();
        case PdmDepth:
            return m_like.depth();
        case PdmDpiX:
            return m_like.logicalDpiX();
        case PdmDpiY:
            return m_like.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_like.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_like.physicalDpiY();
        case PdmDevicePixelRatio:
            return int(m_like.devicePixelRatio());
        // Carries the fraction that the whole-number ratio above loses: at 1.5 that one gives 1,
        // this one 1.5 times the scale.
        case PdmDevicePixelRatioScaled:
            return int(m_like.devicePixelRatio() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget &m_like;
    // Mutable because paintEngine() is const but has to hand out an engine the painter can change.
    mutable TextItemEngine m_engine;
};

} // namespace

LabelLine LabelLine::of(QLabel &label)
{
    TextItemDevice device(label);
    // Empty flags leave out the window background and child widgets, so a child's text is not
    // counted as a run.
    label.render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    const TextItemEngine &seen = device.engine();
    LabelLine line;
    // A label that draws no text leaves m_runs at 0 and is not valid either. Origin and pen are
    // copied regardless, so they mean something only after isValid().
    line.m_valid = seen.m_runs == 1 && seen.m_text == label.text();
    line.m_origin = seen.m_origin;
    line.m_pen = seen.m_runPen;
    return line;
}
