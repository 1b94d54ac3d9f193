#pragma once

#include <QObject>

class QSocketNotifier;

// Turns a request to end the process from outside (the session ending, the
// system shutting down, kill, Ctrl+C) into an ordinary close of a window, so
// that whatever the window does when it closes still happens.
class TerminationWatcher : public QObject {
    Q_OBJECT
public:
    explicit TerminationWatcher(QWidget *window);
    ~TerminationWatcher() override;

private:
    QWidget *m_window;
    QSocketNotifier *m_notifier = nullptr;
};
