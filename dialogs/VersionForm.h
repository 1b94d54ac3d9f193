#pragma once

#include <QDialog>

struct ClockState;

// The about box with its swinging emblem, shown modal over the clock.
class VersionForm : public QDialog {
    Q_OBJECT
public:
    explicit VersionForm(ClockState &state, QWidget *parent = nullptr);

private:
    ClockState &m_state;
};
