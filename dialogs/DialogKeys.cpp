/*
 * Keeps Escape from closing a dialog and lets Enter click only the focused button; true means the
 * key is dealt with.
 */
#include "dialogs/DialogKeys.h"

#include <QKeyEvent>
#include <QPushButton>

namespace DialogKeys {

bool handle(QWidget *dialog, QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // QDialog would close; ignored, the key goes no further.
        event->ignore();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The keypad's Enter carries KeypadModifier, so that one is masked out; Ctrl+Enter clicks
        // nothing.
        if (auto *focused = qobject_cast<QPushButton *>(dialog->focusWidget());
            focused && focused->isEnabled() && !(event->modifiers() & ~Qt::KeypadModifier))
            focused->click();
        event->accept();
        return true;
    default:
        return false;
    }
}

} // namespace DialogKeys
