#pragma once

#include "clock/CharacterAdvances.h"
#include "clock/LabelLine.h"

#include <QLabel>
#include <QList>

// The label of the time. A new second changes a digit or two, and only the
// part of the label where they stand is drawn again: a tenth of the label's
// pixels in most seconds, so one small image a second goes to the display
// instead of the whole label. Where the digits stand is added up from each
// character's advance, measured once for the font, rather than laid out
// anew every second; and a part is drawn with the characters that reach
// into it alone, from where the whole line puts them.
class TimeLabel : public QLabel {
    Q_OBJECT
public:
    explicit TimeLabel(QWidget *parent = nullptr);

    // Shows text; with |now|, on the screen before this returns.
    void setTime(const QString &text, bool now);

    // The part of the label that differs between the two texts as drawn:
    // the whole contents where the lines do not match glyph for glyph.
    QRect changedPart(const QString &before, const QString &after) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Finds where the label draws its line, from how QLabel draws the text
    // it has now, unless known for a line as wide; remembered per width.
    void prepare();
    // Forgets the lines found by prepare(), for a font, size or state anew.
    void forgetDrawn();
    // changedPart() from the line laid out, for texts whose characters do
    // not add up.
    QRect laidOutPart(const QString &before, const QString &after) const;
    // Where the style puts the left end of a line |width| wide that reads
    // |text|, remembered per width.
    int lineLeft(const QString &text, qreal width) const;

    mutable CharacterAdvances m_advances;
    struct Line {
        qreal width;
        int left;
    };
    mutable QList<Line> m_lines;
    // What m_lines holds true for.
    mutable QRect m_linesContents;
    mutable Qt::Alignment m_linesAlignment;
    mutable QFont m_linesFont;

    struct Drawn {
        qreal width;
        LabelLine line;
    };
    // For the font, size, palette and state the label has now, and for
    // these of its properties, which change without an event.
    struct DrawnFor {
        Qt::Alignment alignment;
        int margin = 0;
        int indent = 0;
        int dpi = 0;
        qreal ratio = 0;
        bool operator==(const DrawnFor &) const = default;
    };
    DrawnFor drawnFor() const;
    QList<Drawn> m_drawn;
    DrawnFor m_drawnFor;
    // The text prepare() last found its line for, while m_drawn holds it.
    QString m_prepared;
    // While QLabel draws for prepare().
    bool m_asking = false;
};
