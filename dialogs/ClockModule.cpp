#include "dialogs/ClockModule.h"

#include "dialogs/SetTimeSignal.h"
#include "dialogs/SoundFileDialog.h"

#include <QDir>
#include <QLineEdit>
#include <QStringList>

namespace {

const QString Title = QStringLiteral("サウンドファイルの指定");

// The toolkit's form of a filter, "description (patterns)", from one pair.
// The description is shown as it stands; the pattern matches regardless of
// letter case, as it does on the file systems the pairs were written for.
QString toolkitFilter(const QString &description, const QString &pattern)
{
    QString anyCase;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            anyCase += u'[' + c.toLower() + c.toUpper() + u']';
        else
            anyCase += c;
    }
    return description + QStringLiteral(" (") + anyCase + u')';
}

QStringList toolkitFilters(const QString &filterText)
{
    QStringList parts = filterText.split(QChar(0));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            break;
        filters << toolkitFilter(parts[i], parts[i + 1]);
    }
    return filters;
}

// The text of the time-signal dialog's file box, the dialog being the owner.
QString waveFileBoxText(QWidget *ownerWindow)
{
    auto *dialog = qobject_cast<SetTimeSignal *>(ownerWindow ? ownerWindow->window() : nullptr);
    return dialog ? dialog->waveFileText() : QString();
}

QString currentDirectory()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

} // namespace

namespace ClockModule {

QString ChooseSoundFile(QWidget *ownerWindow, const QString &filterText,
                        const QString &initialDirectory, SoundPlayer &sound,
                        const FileDialogRunner &run)
{
    SoundFileDialog dialog(sound, ownerWindow);
    dialog.setWindowTitle(Title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only a file that exists, in a folder that exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = toolkitFilters(filterText);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    if (!initialDirectory.isEmpty())
        dialog.setDirectory(initialDirectory);

    const bool chosen = run ? run(dialog) : dialog.exec() == QDialog::Accepted;
    const QStringList files = dialog.selectedFiles();
    if (!chosen || files.isEmpty() || files.first().isEmpty())
        return waveFileBoxText(ownerWindow);
    return QDir::toNativeSeparators(files.first());
}

QString DirectoryOfPath(const QString &path)
{
    if (path.isEmpty())
        return currentDirectory();

    // An absolute path of this system counts as a drive path, with "/" as
    // its separator; the root stands for itself.
    const bool absolute = path.startsWith(u'/');
    if (!absolute && !path.contains(u':'))
        return currentDirectory();
    if (path.size() <= 1)
        return currentDirectory();
    if (!path.contains(u'.'))
        return path;
    const QChar separator = absolute ? u'/' : u'\\';
    const qsizetype last = path.lastIndexOf(separator);
    if (last < 0)
        return QString();
    if (absolute && last == 0)
        return QStringLiteral("/");
    return path.left(last);
}

} // namespace ClockModule
