// The kept samples as CSV: a header "time,<name>,...", then one row per line
// received, in time order: the seconds from the store's start (3 decimals),
// then each series' number, empty where the line had none. Numbers are
// written in the shortest form that reads back as the same double. Series
// names hold no comma, quote or line end (PlotLineParser.h), so none is quoted.
#pragma once

#include "plot/SampleStore.h"

#include <QStringList>

class QIODevice;

// Writes columns for names.size() series (at most kPlotMaxSeries); false when
// the device refused a write.
bool WritePlotCsv(const TSampleStore& store, const QStringList& names, QIODevice& device);
