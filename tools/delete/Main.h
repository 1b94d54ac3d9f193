#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class SettingsStore;
class SoundPlayer;
class UserMessages;

namespace kivrdel {

// The delete tool's only window: one question, "はい" removes every stored
// setting of the clock (both layouts), "いいえ" leaves them alone. Its
// controls and handlers are its own: tests find the controls by object name
// ("Label1", "cmdOK", "cmdNo") and work them.
class Main : public QWidget {
    Q_OBJECT

public:
    struct Services {
        SettingsStore &store;
        SoundPlayer &sound;
        UserMessages &messages;
        // Ends the program with the given exit status; by default the event
        // loop is left.
        std::function<void(int status)> endProgram;
    };

    // Sizes in pixels of the layout below (15 twips to a pixel).
    static constexpr int ClientWidth = 225;
    static constexpr int ClientHeight = 73;

    explicit Main(const Services &services, QWidget *parent = nullptr);

    // The load step: the beep, before the window is shown.
    void formLoad();

protected:
    // Closed by other means than its buttons: the program ends, nothing is
    // deleted and nothing is said.
    void closeEvent(QCloseEvent *event) override;

private:
    // Removes both sections; a section that is not there is no failure.
    // Tells the user it is done, or, when the store could not be written,
    // that it is not, and ends the program.
    void DeleteAllSettings();

    QLabel *Label1 = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdNo = nullptr;

    void cmdOKClick();
    void cmdNoClick();

    SettingsStore &m_store;
    SoundPlayer &m_sound;
    UserMessages &m_messages;
    std::function<void(int)> m_endProgram;
};

} // namespace kivrdel
