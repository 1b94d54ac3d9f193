#pragma once

#include <QSet>
#include <QString>

class QAction;
class QWidget;
class SettingsStore;
class WindowSystem;
struct ClockState;
struct SettingKey;

// Where the clock window stands: always on top or among the others, and
// position memory (the place saved at the end of a run and taken again at
// the next start, brought back on screen if its screen has gone).
//
// Owns these fields of ClockState: winpos, setPosition, positionTop,
// positionLeft. The two menu items show what the store holds.
class Placement {
public:
    struct Items {
        QAction *onTop;
        QAction *position;
    };

    Placement(ClockState &state, SettingsStore &store, WindowSystem &windows, QWidget *window,
              Items items);

    // Start-up: always on top, then the remembered place.
    void load();
    // The two commands: each turns over what the store holds.
    void toggleOnTop();
    void togglePosition();
    // The end of a run: saves the place when position memory was on at start.
    void save();

private:
    void zOrder(bool onTop);
    void bringOnScreen();
    void storePlace();
    // The value a toggle starts from (see toggleOnTop).
    qint16 toggleValue(const SettingKey &key, const QAction *item) const;
    void rememberSaved(const SettingKey &key, bool saved);

    ClockState &m_state;
    SettingsStore &m_store;
    WindowSystem &m_windows;
    QWidget *m_window;
    Items m_items;
    QSet<QString> m_unsaved; // keys whose last write in this run failed
};
