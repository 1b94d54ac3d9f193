#include "dialogs/VersionForm.h"

#include "clock/ClockState.h"

VersionForm::VersionForm(ClockState &state, QWidget *parent)
    : QDialog(parent)
    , m_state(state) {
    setWindowTitle(QStringLiteral("バージョン情報"));
}
