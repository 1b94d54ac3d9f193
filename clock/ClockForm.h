#pragma once

#include "clock/ClockReading.h"
#include "clock/Lamp.h"
#include "platform/WindowSystem.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class ClockLayout;
class HourlySignal;
class LampPanel;
class MinimizedDisplay;
class PendulumSwing;
class Placement;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class SetLedSpd;
class SettingsStore;
class SoundPlayer;
class StoreWarnings;
class TimeLabel;
class TimeSource;
class UserMessages;
class WholeSecondTimer;

// The clock's main window: time and date, the pendulum, the hourly signal,
// the placement commands and the minimized display.
//
// Each handler keeps its own name and calls into the class whose job it is
// (see the fields each owns): HourlySignal, Placement, ClockLayout,
// MinimizedDisplay and StoreWarnings. Controls and handlers are private;
// tests find the controls by object name and reach the handlers through
// ClockFormTestAccess.
class ClockForm : public QMainWindow {
    Q_OBJECT
public:
    struct Services {
        SettingsStore &store;
        TimeSource &time;
        WindowSystem &windows;
        SoundPlayer &sound;
        UserMessages &messages;
        // Ends the program at once; by default leaves the event loop.
        std::function<void()> endProgram = {};
    };

    explicit ClockForm(const Services &services, QWidget *parent = nullptr);
    ~ClockForm() override;

    // Start-up: reads the stored settings in their fixed order and applies
    // them (always on top, position, pendulum speed, size). Shows the window.
    void formLoad();

    // The window is about to close (close box, task list, the session
    // ending): saves its place when position memory is on.
    void formQueryUnload();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend struct ClockFormTestAccess;

    // The window's own caption, "Ｖｅｌｍｏｒａ".
    static QString caption();

    // The two layouts.
    void SetMiniSize();
    void SetNormalSize();

    // Timer handlers.
    void TIMETimerTimer();
    void PendulumTimerTimer();
    void MICONTTimer();
    void IconCapTimerTimer();
    // Just after each whole second: the tick, and the caption while minimized.
    void SecondTimerTimer();

    // Window state changes (minimize, restore, show, resize).
    void formResize();

    // Menu commands.
    void mnuMinSizeClick();
    void mnuNormalSizeClick();
    void mnuEXITClick();
    void mnuTOPClick();
    void mnuPositionClick();
    void mnuTSigSetClick();
    void mnuLedSpdSetClick();
    void ControlPanelChiikiClick();
    void ControlPanelDateTimeClick();
    void mnuVERClick();

    // Controls.
    TimeLabel *TimeLBL = nullptr;
    QLabel *DateLBL = nullptr;
    std::array<Lamp *, 10> LEDON{};
    QTimer *TIMETimer = nullptr;
    QTimer *PendulumTimer = nullptr;
    QTimer *MICONT = nullptr;
    QTimer *IconCapTimer = nullptr;
    WholeSecondTimer *SecondTimer = nullptr;

    QMenu *mnuTime = nullptr;
    QAction *mnuMinSize = nullptr;
    QAction *mnuNormalSize = nullptr;
    QAction *mnuEXIT = nullptr;
    QMenu *mnuSET = nullptr;
    QAction *mnuTOP = nullptr;
    QAction *mnuPosition = nullptr;
    QAction *mnuTSigSet = nullptr;
    QAction *mnuLedSpdSet = nullptr;
    QAction *ControlPanel_Chiiki = nullptr;
    QAction *ControlPanel_Date_Time = nullptr;
    QAction *mnuVER = nullptr;

    void createControls();
    void createMenus();
    void tellNoSettingsProgram(const QString &what);

    SettingsStore &m_store;
    TimeSource &m_time;
    WindowSystem &m_windows;
    SoundPlayer &m_sound;
    UserMessages &m_messages;
    std::function<void()> m_endProgram;
    std::unique_ptr<HourlySignal> m_signal;
    std::unique_ptr<ClockLayout> m_layout;
    std::unique_ptr<MinimizedDisplay> m_minimized;
    std::unique_ptr<Placement> m_placement;
    std::unique_ptr<PendulumSwing> m_pendulum;

    LampPanel *m_client = nullptr;
    StoreWarnings *m_warnings = nullptr;
    QPointer<SetLedSpd> m_ledDialog;
    bool m_exiting = false;
    // The about box's emblem step, kept from one box to the next.
    int m_emblemStep = 0;
    // The clock's last reading, which the labels show.
    ClockReading m_reading;
};
