#pragma once

#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <optional>

class QAction;
class QWidget;
class SettingsStore;
class WindowSystem;
struct FlagKey;
struct SettingKey;

// Where the clock window stands: always on top or among the others, and
// position memory (the place saved at the end of a run and taken again at
// the next start, brought back on screen if its screen has gone).
//
// The two menu items show what the store holds; winpos and setPosition keep
// the value read last (at start-up, or by a toggle before it turned it over),
// positionTop and positionLeft the place stored last, in twips.
//
// The program can also end without its window closing: when the connection
// to the display breaks (the X server died, as at many logouts), the
// toolkit ends the process at once with exit(). The place the window last
// had is kept as it moves, and stored on that way out too.
class Placement : public QObject {
public:
    struct Items {
        QAction *onTop;
        QAction *position;
    };

    Placement(SettingsStore &store, WindowSystem &windows, QWidget *window, Items items);
    ~Placement() override;

    // Start-up: always on top, then the remembered place.
    void load();
    // The two commands: each turns over what the store holds.
    void toggleOnTop();
    void togglePosition();
    // The end of a run: saves the place when position memory was on at start.
    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void atExit();
    void zOrder(bool onTop);
    void bringOnScreen();
    void storePlace(QPoint place);
    // The value a toggle starts from (see toggleOnTop).
    std::optional<bool> toggleValue(const FlagKey &key, const QAction *item) const;
    void rememberSaved(const SettingKey &key, bool saved);

    SettingsStore &m_store;
    WindowSystem &m_windows;
    QWidget *m_window;
    Items m_items;
    QSet<QString> m_unsaved; // keys whose last write in this run failed
    QPoint m_place;          // where the window last was, kept as it moves
    bool m_ended = false;    // the end of the run was seen (save())
    // As read last; none when the store held neither 0 nor 1.
    std::optional<bool> m_winpos;
    std::optional<bool> m_setPosition;
    qint32 m_positionTop = 0;
    qint32 m_positionLeft = 0;
};
