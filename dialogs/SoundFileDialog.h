#pragma once

#include <QFileDialog>

class QLabel;
class QPushButton;
class QTimer;
class SoundPlayer;

// The toolkit's own open-file dialog (not the desktop's), with a preview
// pane beside the file list: the selected file's name, length and format,
// and a button that plays it through the sound layer and stops it again.
class SoundFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit SoundFileDialog(SoundPlayer &sound, QWidget *parent = nullptr);

    // The preview pane's controls.
    QLabel *previewName = nullptr;
    QLabel *previewLength = nullptr;
    QLabel *previewFormat = nullptr;
    QPushButton *previewPlay = nullptr;

    // Shows |path| in the preview pane (the dialog calls it whenever the
    // selection moves).
    void showPreview(const QString &path);
    // Shows the file a name typed into the file-name box stands for, in the
    // folder shown.
    void showTypedName(const QString &name);
    // The play/stop button.
    void previewPlayClick();

    // cppcheck-suppress unusedFunction ; the tests read the button's state
    bool previewPlaying() const { return m_playing; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void endPreviewSound();

    SoundPlayer &m_sound;
    QTimer *m_playEnd = nullptr;
    QString m_previewPath;
    bool m_playing = false;
    bool m_placed = false;
};
