#include "clock/ClockForm.h"

#include "assets/Images.h"
#include "clock/ClockLayout.h"
#include "clock/HourlySignal.h"
#include "clock/Lamp.h"
#include "clock/LampPanel.h"
#include "clock/MinimizedDisplay.h"
#include "clock/PendulumSwing.h"
#include "clock/Placement.h"
#include "clock/StoreWarnings.h"
#include "clock/TimeLabel.h"
#include "clock/WholeSecondTimer.h"
#include "clock/WrappingMenuBar.h"
#include "dialogs/SetLedSpd.h"
#include "dialogs/SetTimeSignal.h"
#include "dialogs/VersionForm.h"
#include "model/Pendulum.h"
#include "platform/SoundPlayer.h"
#include "platform/TimeSource.h"
#include "platform/UserMessages.h"
#include "settings/SettingsStore.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

QString ClockForm::caption()
{
    return QStringLiteral("Ｖｅｌｍｏｒａ");
}

ClockForm::ClockForm(const Services &services, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint)
    , m_store(services.store)
    , m_time(services.time)
    , m_windows(services.windows)
    , m_sound(services.sound)
    , m_messages(services.messages)
    , m_endProgram(services.endProgram ? services.endProgram : [] { QCoreApplication::exit(0); })
    , m_signal(std::make_unique<HourlySignal>(services.store, services.sound))
{
    setObjectName(QStringLiteral("ClockForm"));
    setWindowTitle(caption());
    setWindowIcon(Images::icon());
    createControls();
    createMenus();
    m_placement = std::make_unique<Placement>(m_store, m_windows, this,
                                              Placement::Items{mnuTOP, mnuPosition});
    ClockLayout::sizeWindow(this);
    m_layout = std::make_unique<ClockLayout>(
        m_store, this, ClockLayout::Controls{TimeLBL, DateLBL, LEDON, mnuMinSize, mnuNormalSize});

    m_warnings = new StoreWarnings(m_store, m_messages, this, caption());
}

ClockForm::~ClockForm()
{
    delete m_ledDialog.data();
}

void ClockForm::createControls()
{
    // The black area draws the lamps itself.
    m_client = new LampPanel(Images::lamp(), this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(m_client);

    QPalette yellow;
    yellow.setColor(QPalette::WindowText, QColor(255, 255, 0));

    TimeLBL = new TimeLabel(m_client);
    TimeLBL->setObjectName(QStringLiteral("TimeLBL"));
    TimeLBL->setAlignment(Qt::AlignCenter);
    TimeLBL->setPalette(yellow);

    DateLBL = new QLabel(m_client);
    DateLBL->setObjectName(QStringLiteral("DateLBL"));
    DateLBL->setAlignment(Qt::AlignCenter);
    DateLBL->setPalette(yellow);
    ClockLayout::placeLabels(TimeLBL, DateLBL);

    for (int i = 0; i < Pendulum::LampCount; ++i) {
        Lamp *led = m_client->lamp(i);
        led->setGeometry(
            QRect(Pendulum::LampPlaces[i], QSize(Pendulum::LampSize, Pendulum::LampSize)));
        LEDON[i] = led;
    }

    TIMETimer = new QTimer(this);
    TIMETimer->setObjectName(QStringLiteral("TIMETimer"));
    TIMETimer->setInterval(150);
    TIMETimer->setTimerType(Qt::PreciseTimer);
    connect(TIMETimer, &QTimer::timeout, this, &ClockForm::TIMETimerTimer);

    // The 150 ms tick is not lined up with the second; this one is, so the
    // display and the hourly signal change on the true second.
    SecondTimer = new WholeSecondTimer(m_time, this);
    SecondTimer->setObjectName(QStringLiteral("SecondTimer"));
    connect(SecondTimer, &WholeSecondTimer::timeout, this, &ClockForm::SecondTimerTimer);

    m_pendulum = std::make_unique<PendulumSwing>(m_store, LEDON, this);
    PendulumTimer = m_pendulum->timer();
    connect(PendulumTimer, &QTimer::timeout, this, &ClockForm::PendulumTimerTimer);

    m_minimized = std::make_unique<MinimizedDisplay>(m_time, m_windows, this, caption());
    MICONT = m_minimized->frameTimer();
    connect(MICONT, &QTimer::timeout, this, &ClockForm::MICONTTimer);
    IconCapTimer = m_minimized->captionTimer();
    connect(IconCapTimer, &QTimer::timeout, this, &ClockForm::IconCapTimerTimer);
    // Minimized, the lamps are not seen: the swing's steps run at the restore.
    m_minimized->restWhileMinimized(PendulumTimer, int(Pendulum::Steps.size()),
                                    [this] { PendulumTimerTimer(); });
    m_minimized->keepInStep(TIMETimer);
}

void ClockForm::createMenus()
{
    // In the mini layout the bar wraps to a second row rather than hide
    // バージョン情報 behind an overflow button.
    auto *bar = new WrappingMenuBar(this);
    setMenuBar(bar);
    // The window is black; keep the menu bar in the desktop's own colours.
    bar->setPalette(QGuiApplication::palette());
    bar->setAutoFillBackground(true);

    auto item = [this](QMenu *menu, const char *name, const QString &text, auto handler) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // The menu flips a checkable item before it reports the click; these
    // commands decide the check mark themselves, from the store.
    auto toggle = [this](QMenu *menu, const char *name, const QString &text, auto handler) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
            action->setChecked(!checked);
            (this->*handler)();
        });
        return action;
    };

    mnuTime = bar->addMenu(QStringLiteral("時計(&W)"));
    mnuTime->setObjectName(QStringLiteral("mnuTime"));
    mnuMinSize =
        item(mnuTime, "mnuMinSize", QStringLiteral("ミニサイズ(&M)"), &ClockForm::mnuMinSizeClick);
    mnuNormalSize = item(mnuTime, "mnuNormalSize", QStringLiteral("標準サイズ(&N)"),
                         &ClockForm::mnuNormalSizeClick);
    mnuNormalSize->setVisible(false);
    mnuTime->addSeparator()->setObjectName(QStringLiteral("mnuA"));
    mnuEXIT = item(mnuTime, "mnuEXIT", QStringLiteral("終了(&X)"), &ClockForm::mnuEXITClick);

    mnuSET = bar->addMenu(QStringLiteral("設定(&S)"));
    mnuSET->setObjectName(QStringLiteral("mnuSET"));
    mnuTOP = toggle(mnuSET, "mnuTOP", QStringLiteral("常に手前に表示"), &ClockForm::mnuTOPClick);
    mnuPosition =
        toggle(mnuSET, "mnuPosition", QStringLiteral("位置保存"), &ClockForm::mnuPositionClick);
    mnuSET->addSeparator()->setObjectName(QStringLiteral("mnu0"));
    mnuTSigSet =
        item(mnuSET, "mnuTSigSet", QStringLiteral("時報設定"), &ClockForm::mnuTSigSetClick);
    mnuLedSpdSet = item(mnuSET, "mnuLedSpdSet", QStringLiteral("ＬＥＤ速度設定"),
                        &ClockForm::mnuLedSpdSetClick);
    mnuSET->addSeparator()->setObjectName(QStringLiteral("mnu1"));
    ControlPanel_Chiiki = item(mnuSET, "ControlPanel_Chiiki", QStringLiteral("地域"),
                               &ClockForm::ControlPanelChiikiClick);
    ControlPanel_Date_Time = item(mnuSET, "ControlPanel_Date_Time", QStringLiteral("日付と時刻"),
                                  &ClockForm::ControlPanelDateTimeClick);

    // A command on the bar itself, without a submenu.
    mnuVER = bar->addAction(QStringLiteral("バージョン情報(&V)"));
    mnuVER->setObjectName(QStringLiteral("mnuVER"));
    // Opened once the bar is done with the click or key: run from inside
    // it, the modal box would keep the item lit as long as it is open.
    connect(mnuVER, &QAction::triggered, this, &ClockForm::mnuVERClick, Qt::QueuedConnection);
    bar->setWrapBefore(mnuVER);
}

// --- start-up ---------------------------------------------------------------

void ClockForm::formLoad()
{
    m_warnings->reportAtStart();

    m_emblemStep = 0;

    m_placement->load();
    m_pendulum->load();

    m_layout->load();

    show();
    TIMETimer->start();
    SecondTimer->start();
    PendulumTimer->start();
    TIMETimerTimer();
}

// --- layouts ----------------------------------------------------------------

void ClockForm::SetMiniSize()
{
    m_layout->setMini();
}

void ClockForm::SetNormalSize()
{
    m_layout->setNormal();
}

// --- the tick ---------------------------------------------------------------

void ClockForm::TIMETimerTimer()
{
    m_reading.read(m_time.now());
    // A label whose text stays is not drawn again: the date changes once
    // a day, the time once in six or seven ticks. The new second goes to
    // the screen at once, before the hourly check's work (a store read,
    // starting a sound) can hold it up.
    TimeLBL->setTime(m_reading.time(), !isMinimized());
    if (DateLBL->text() != m_reading.date())
        DateLBL->setText(m_reading.date());
    m_signal->check(m_reading);
    m_minimized->restoreWhenShown();
    // Returning to the event loop lets pending window events run.
}

void ClockForm::SecondTimerTimer()
{
    TIMETimerTimer();
    m_minimized->secondBegan();
}

void ClockForm::PendulumTimerTimer()
{
    m_pendulum->tick();
}

// --- minimized display ------------------------------------------------------

void ClockForm::formResize()
{
    m_minimized->windowStateChanged();
}

void ClockForm::MICONTTimer()
{
    m_minimized->showNextFrame();
}

void ClockForm::IconCapTimerTimer()
{
    m_minimized->showTime();
}

void ClockForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        formResize();
}

void ClockForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    formResize();
}

// --- placement commands -----------------------------------------------------

void ClockForm::mnuMinSizeClick()
{
    SetMiniSize();
}

void ClockForm::mnuNormalSizeClick()
{
    SetNormalSize();
}

void ClockForm::mnuTOPClick()
{
    m_placement->toggleOnTop();
}

void ClockForm::mnuPositionClick()
{
    m_placement->togglePosition();
}

void ClockForm::tellNoSettingsProgram(const QString &what)
{
    m_messages.warn(
        this, caption(),
        QStringLiteral("%1を開くプログラムが見つかりませんでした。\n"
                       "GNOME や KDE などのデスクトップの設定アプリから開いてください。")
            .arg(what));
}

void ClockForm::ControlPanelChiikiClick()
{
    if (!m_windows.openRegionalSettings())
        tellNoSettingsProgram(QStringLiteral("地域の設定"));
}

void ClockForm::ControlPanelDateTimeClick()
{
    if (!m_windows.openDateTimeSettings())
        tellNoSettingsProgram(QStringLiteral("日付と時刻の設定"));
}

// --- dialogs ----------------------------------------------------------------

void ClockForm::mnuTSigSetClick()
{
    SetTimeSignal dialog(m_store, m_sound, this);
    // The choice the dialog read is the one made ready for the next full
    // hour, as the signal's own reading is.
    m_signal->remember(dialog.soundMode(), dialog.waveFile());
    dialog.exec();
}

void ClockForm::mnuLedSpdSetClick()
{
    if (!m_ledDialog) {
        // No owner: the dialog is a window of its own beside the clock.
        m_ledDialog = new SetLedSpd(*m_pendulum);
        m_ledDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Brought forward as it is, also out of a minimized state.
    m_ledDialog->setWindowState(m_ledDialog->windowState() & ~Qt::WindowMinimized);
    m_ledDialog->show();
    m_ledDialog->raise();
    m_ledDialog->activateWindow();
}

void ClockForm::mnuVERClick()
{
    VersionForm dialog(m_emblemStep, this);
    dialog.exec();
}

// --- ending -----------------------------------------------------------------

void ClockForm::mnuEXITClick()
{
    m_warnings->windowClosing();
    m_placement->save();
    m_exiting = true;
    m_endProgram();
}

void ClockForm::formQueryUnload()
{
    if (!m_exiting)
        m_placement->save();
}

void ClockForm::closeEvent(QCloseEvent *event)
{
    m_warnings->windowClosing();
    formQueryUnload();
    // Closing the clock ends the program, also with the speed dialog open.
    if (m_ledDialog)
        m_ledDialog->close();
    event->accept();
}
