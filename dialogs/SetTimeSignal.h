#pragma once

#include "dialogs/ClockModule.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;
class QRadioButton;
class SettingsStore;
class SoundPlayer;

// The hourly time signal dialog, shown modal over the clock. It writes the
// store only; the clock reads the store again at every signal.
//
// Its controls and handlers are its own: tests find the controls by object
// name (the names below) and work them.
class SetTimeSignal : public QDialog {
    Q_OBJECT
public:
    SetTimeSignal(SettingsStore &store, SoundPlayer &sound, QWidget *parent = nullptr);

    // The file dialog that the browse button runs; by default modal.
    void setFileDialogRunner(ClockModule::FileDialogRunner runner);

    // Reads the stored choice and selects its option.
    void formLoad();
    // The choice read last by formLoad, as stored.
    int soundMode() const { return m_soundMode; }
    QString waveFile() const { return m_waveFile; }
    // What the file box holds now: ChooseSoundFile's answer to a cancel.
    QString waveFileText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OptTSigNoClick();
    void OptTSigBeepClick();
    void OptTSigWaveClick();
    void cmdBeepTestClick();
    void cmdWaveTestClick();
    void cmdReferToClick();
    void cmdOKClick();
    void cmdCancelClick();

    // Controls, in tab order.
    QLineEdit *txtWaveFile = nullptr;
    QRadioButton *OptTSigNo = nullptr;
    QRadioButton *OptTSigBeep = nullptr;
    QRadioButton *OptTSigWave = nullptr;
    QPushButton *cmdBeepTest = nullptr;
    QPushButton *cmdWaveTest = nullptr;
    QPushButton *cmdReferTo = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // The file box's background, by the desktop colour it follows.
    enum class BoxBackground { Standard, ScrollBar, CaptionText };

    void createControls();
    void setBoxBackground(BoxBackground background);
    void setButtons(bool beepTest, bool waveTest, bool referTo);
    std::array<QRadioButton *, 3> options() const;
    void updateOptionTabStop();

    SettingsStore &m_store;
    SoundPlayer &m_sound;
    ClockModule::FileDialogRunner m_fileDialogRunner;
    BoxBackground m_boxBackground = BoxBackground::Standard;
    int m_soundMode = 0;
    QString m_waveFile;
};
