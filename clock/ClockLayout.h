#pragma once

#include "clock/Lamp.h"

#include <array>

class QAction;
class QLabel;
class QWidget;
class SettingsStore;

// The clock's two layouts: the normal one, and the mini one at half the
// size. The window's size is worked out in twips, the controls' in pixels.
//
// Keeps sizeMode (1 in the mini layout, 0 in the normal one, else the
// value read at start-up); the menu shows the command for the other layout.
class ClockLayout {
public:
    struct Controls {
        QLabel *time;
        QLabel *date;
        std::array<Lamp *, 10> lamps;
        QAction *miniItem;
        QAction *normalItem;
    };

    ClockLayout(SettingsStore &store, QWidget *window, const Controls &controls);

    // The labels' places and faces, and the window's size, as first laid out.
    static void placeLabels(QLabel *time, QLabel *date);
    static void sizeWindow(QWidget *window);
    // The size the window takes each time always on top is switched, on or
    // off, in either layout: 297 × 255 pixels outer. The labels and lamps
    // stay as they are.
    static void sizeForOnTopSwitch(QWidget *window);

    // Start-up: the layout the store holds (the mini one for 1).
    void load();
    void setMini();
    void setNormal();

private:
    double heightTwips() const;
    double widthTwips() const;
    void setHeightTwips(double height);
    void setWidthTwips(double width);

    SettingsStore &m_store;
    QWidget *m_window;
    Controls m_controls;
    qint32 m_sizeMode = 0;
};
