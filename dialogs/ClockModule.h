#pragma once

#include <QString>
#include <functional>

class QFileDialog;
class QWidget;
class SoundPlayer;

// Procedures of the clock program that belong to no window.
namespace ClockModule {

// Shows the file dialog once it is set up and tells whether the user chose
// a file. The default one runs it modal; tests put their own in its place.
using FileDialogRunner = std::function<bool(QFileDialog &dialog)>;

// Lets the user pick a sound file in the toolkit's own open-file dialog,
// with a preview pane that plays through |sound|. |filterText| holds pairs
// of description and pattern, each followed by a NUL character; the first
// pair is selected. The dialog opens in |initialDirectory| (an empty text
// leaves that to the dialog). Returns the chosen file's full path; when the
// user cancels, the text the time-signal dialog's file box holds now.
QString ChooseSoundFile(QWidget *ownerWindow, const QString &filterText,
                        const QString &initialDirectory, SoundPlayer &sound,
                        const FileDialogRunner &run = {});

// The folder the file dialog opens in for |path|: the folder of a file, a
// folder as it stands, or the current directory where |path| names no
// drive or absolute folder.
QString DirectoryOfPath(const QString &path);

} // namespace ClockModule
