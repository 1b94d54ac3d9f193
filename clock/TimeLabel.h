#pragma once

#include <QLabel>

// The label of the time. A new second changes a digit or two, and only the
// part of the label where they stand is drawn again: a tenth of the label's
// pixels in most seconds, so one small image a second goes to the display
// instead of the whole label.
class TimeLabel : public QLabel {
    Q_OBJECT
public:
    explicit TimeLabel(QWidget *parent = nullptr);

    // Shows text; with |now|, on the screen before this returns.
    void setTime(const QString &text, bool now);

    // The part of the label that differs between the two texts as drawn:
    // the whole contents where the lines do not match glyph for glyph.
    QRect changedPart(const QString &before, const QString &after) const;
};
