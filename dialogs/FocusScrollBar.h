#pragma once

#include <QScrollBar>

// A scroll bar that shows when it has the keyboard focus, with the style's
// focus frame inside its edge: the desktop's styles mark a focused button
// but draw a focused scroll bar as any other.
class FocusScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit FocusScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
