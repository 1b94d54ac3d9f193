#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class QTimer;

// The about box with its swinging emblem, shown modal over the clock. The
// emblem's step (emblemStep, 0 to 19) is the caller's and outlives the box,
// so a box opened again continues the swing where the last one stopped.
// Its controls and handlers are its own: tests find the controls by object
// name, and run the emblem's timer at a moment of their own through
// VersionFormTestAccess (tests/support/).
class VersionForm : public QDialog {
    Q_OBJECT
public:
    explicit VersionForm(int &emblemStep, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend struct VersionFormTestAccess;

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

    void createControls();

    int &m_emblemStep;
};
