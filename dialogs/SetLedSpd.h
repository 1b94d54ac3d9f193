#pragma once

#include <QDialog>

class PendulumSpeed;
class QLabel;
class QPushButton;
class QScrollBar;

// The pendulum speed dialog, shown without blocking the clock: a slider of
// 20 to 1000 ms that sets the interval of the clock's pendulum.
//
// The slider raises Change only when its value really changes, by the user
// or by the program, and Scroll while its thumb is dragged; a drag ends with
// one Change at the release. Its controls and handlers are its own: tests
// find the controls by object name (the names below) and work them.
class SetLedSpd : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog: the slider takes the interval the pendulum runs at.
    explicit SetLedSpd(PendulumSpeed &pendulum, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LedSpdScrollChange();
    void LedSpdScrollScroll();
    void cmdDefClick();
    void cmdRenClick();
    void cmdOKClick();
    void cmdCancelClick();

    QLabel *LedSpdLbl = nullptr;
    QPushButton *cmdDef = nullptr;
    QScrollBar *LedSpdScroll = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdRen = nullptr;

    void createControls();
    void formLoad();
    void applyValue();

    PendulumSpeed &m_pendulum;
    // False until the first change of the slider after
    // loading, which only arms; the next one enables 更新 and 設定.
    bool m_speedDialogArmed = false;
};
