#pragma once

#include <QProxyStyle>

// The desktop's own style, less one picture the clock never shows: the
// button a menu bar offers for the menus that do not fit. The clock's menu
// bar wraps instead, and reading that picture from its file would load every
// image format the toolkit knows of before the window could show.
//
// A menu's toggles show nothing while they are off and a check mark while
// they are on, where some styles draw an empty box for off.
class ClockStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Draws as base does, and takes it over.
    explicit ClockStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};
