#pragma once

#include "settings/SettingsStore.h"

#include <QString>

namespace kivregm {

// The migration tool's form. It is never shown and has no widgets: its load
// step carries the settings of version 1.07 over into the current layout, and
// the program ends.
class Main {
public:
    explicit Main(SettingsStore &store);

    // The load step. False when a store operation failed; failure() then
    // says which and why, and the old settings are still there with their
    // marker, so that the next run does the whole migration again.
    bool formLoad();

    // Nothing happens unless Quellin/Install holds exactly "Yes". Otherwise
    // the seven keys are copied, in the order of the table, as text, and then
    // Quellin is removed. Stops at the first operation that fails.
    bool MigrateOldSettings();

    QString failure() const { return m_failure; }

private:
    bool fail(const QString &what, SettingsStore::Status status);

    SettingsStore &m_store;
    QString m_failure;
};

} // namespace kivregm
