/*
 * Copies each override that is set over its field in settings already filled, leaving the other
 * fields as they were.
 */
#include "settings/StartOverrides.h"

#include <cstdio>

void ApplyStartOverrides(TSettings& settings, const TStartOverrides& overrides) {
  // The parser accepts only rates RateOfText takes, which fit the text.
  if (overrides.Baud)
    std::snprintf(settings.Baud, sizeof settings.Baud, "%s", overrides.Baud->c_str());
  TLineSettings& line = settings.LineKeys.Line;
  if (overrides.DataBits) line.DataBits = *overrides.DataBits;
  if (overrides.Parity) line.Parity = *overrides.Parity;
  if (overrides.StopBits) line.StopBits = *overrides.StopBits;
  // One choice sets both flags, so an earlier handshake cannot linger: fcSoft clears CtsFlow, and
  // a value that is neither turns both off.
  if (overrides.Flow) {
    line.CtsFlow = *overrides.Flow == fcHard;
    line.XonXoff = *overrides.Flow == fcSoft;
  }
  if (overrides.Enter) settings.LineKeys.Enter = *overrides.Enter;
  if (overrides.Ansi) settings.Ansi = *overrides.Ansi;
}
