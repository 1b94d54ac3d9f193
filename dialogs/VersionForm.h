#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class QTimer;

// The about box with its swinging emblem, shown modal over the clock. The
// emblem's step (emblemStep, 0 to 19) is the caller's and outlives the box,
// so a box opened again continues the swing where the last one stopped. Handlers are public so that
// tests can drive them without waiting for the timer.
class VersionForm : public QDialog {
    Q_OBJECT
public:
    explicit VersionForm(int &emblemStep, QWidget *parent = nullptr);

    void LEDMIGTTimer();
    void Command1Click();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    std::array<QLabel *, 11> LEDIMG{};
    QPushButton *Command1 = nullptr;
    QTimer *LEDMIGT = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void createControls();

    int &m_emblemStep;
};
