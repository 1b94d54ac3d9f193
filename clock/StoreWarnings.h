#pragma once

#include <QObject>
#include <QString>

class QWidget;
class SettingsStore;
class UserMessages;

// Tells the user what the settings store could not do: at start-up a file
// that could not be read, later a write that failed or a file someone
// damaged while the clock ran. Each kind of trouble is told once a run.
//
// It keeps only which warnings were given and whether the window is going.
class StoreWarnings : public QObject {
public:
    StoreWarnings(SettingsStore &store, UserMessages &messages, QWidget *window,
                  const QString &title);
    ~StoreWarnings() override;

    // Says what the store found wrong with its file, if anything.
    void reportAtStart();
    // From now on nothing is shown any more: warnings go to standard error.
    void windowClosing() { m_closing = true; }

private:
    void warnOnce(bool &told, const QString &text);
    void warnLater(const QString &text);

    SettingsStore &m_store;
    UserMessages &m_messages;
    QWidget *m_window;
    QString m_title;
    bool m_closing = false;
    bool m_toldWriteFailure = false;
    bool m_toldDamage = false;
};
