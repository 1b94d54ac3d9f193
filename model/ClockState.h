#pragma once

#include "settings/SettingKey.h"

#include <QString>
#include <QtGlobal>

// The clock program's shared state: one instance, alive from start to end,
// reached by the main window and by every dialog, never stored as a whole.
// Numbers are 16-bit like the stored ones, except the remembered window
// position, which may lie beyond 32767 twips on a large desktop.
//
// Each group has one owner; besides it only the dialog that shows a value
// sets it:
//   soundMode, waveFile, chimeDone, tick*           HourlySignal (clock/);
//                                                   SetTimeSignal reads the
//                                                   first two when it opens
struct ClockState {};
