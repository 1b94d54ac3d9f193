#pragma once

#include "dialogs/SoundFileInfo.h"

#include <QFileDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class SoundFileReader;
class SoundPlayer;

// The toolkit's own open-file dialog (not the desktop's), with a preview
// pane beside the file list: the selected file's name, length and format,
// and a button that plays it through the sound layer and stops it again.
//
// The preview reads a file away from the user-interface thread and shows it
// once its facts come, so a file that does not answer leaves the dialog and
// the clock behind it running. Its controls are found by object name:
// "previewName", "previewLength", "previewFormat", "previewPlay".
class SoundFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit SoundFileDialog(SoundPlayer &sound, QWidget *parent = nullptr);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Shows |path| in the preview pane (the dialog calls it whenever the
    // selection moves).
    void showPreview(const QString &path);
    // Shows the file a name typed into the file-name box stands for, in the
    // folder shown.
    void showTypedName(const QString &name);
    void showReading();
    void showFacts(const QString &path, const SoundFileInfo &info);
    void clearPreview();
    // The play/stop button.
    void previewPlayClick();
    void previewEnded();
    void endPreviewSound();

    SoundPlayer &m_sound;
    SoundFileReader *m_reader = nullptr;
    QTimer *m_slowRead = nullptr;
    QLineEdit *m_nameBox = nullptr;
    QLabel *previewName = nullptr;
    QLabel *previewLength = nullptr;
    QLabel *previewFormat = nullptr;
    QPushButton *previewPlay = nullptr;
    QString m_previewPath; // the file shown (its facts read or on their way)
    bool m_playing = false;
    bool m_placed = false;
};
