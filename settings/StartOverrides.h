// The command line's overrides on top of the settings file's values. They are
// folded into the values as read, so that the settings read as if the file
// held them: at close only what the user then changed in the menus differs
// from them and is written.
#pragma once

#include "cli/StartOptions.h"
#include "settings/Settings.h"

void ApplyStartOverrides(TSettings& settings, const TStartOverrides& overrides);
