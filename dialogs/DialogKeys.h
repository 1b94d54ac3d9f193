#pragma once

class QKeyEvent;
class QWidget;

// The keys of the clock's dialogs, which have neither a default nor a
// cancel button: Esc closes nothing, and Enter presses the push button
// that has the focus, as Space does, and nothing where no button has it.
namespace DialogKeys {

// Handles |event| for |dialog| when it is Esc or Enter and tells whether it
// did; other keys are left to the dialog.
bool handle(QWidget *dialog, QKeyEvent *event);

} // namespace DialogKeys
