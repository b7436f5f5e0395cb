// The decimals of an axis's number labels follow the axis's ticks: however the range and the step
// change (a dialog, a zoom, the automatic scale, a unit change), neighbouring ticks never read the
// same, and a step of 2.5 or 0.5 of a unit is written as it is. The user's choice of decimals is
// the least the labels show.
#pragma once

#include <windows.h>

struct GrDesc;

// Decimals for labels in format (0 fixed point, 1 power of ten, 2 engineering prefixes; others
// have no decimals and keep chosen) on an axis from..to with major ticks step apart, or on a
// logarithmic axis over whole decades from..to (labels at each decade). chosen (0..10): the
// least; the result is at most kMaxLabelPrecision.
int TickLabelPrecision(float from, float to, float step, bool logarithmic, int format, int chosen);
// Enough for fixed point down to 1e-20, the smallest value an axis is given.
constexpr int kMaxLabelPrecision = 20;

// The number labels object of axis on graph takes the decimals the axis's ticks need now (at least
// chosen). Names, time labels and objects of other types are left alone.
void FitLabelPrecision(GrDesc* graph, int labels, int axis, int chosen);
// The plot gives way to value labels that stand beside it: when the widest label, as last drawn,
// reaches past the graph's edge, the plot's edge on the labels' side moves in by the overflow (the
// plot keeps at least a tenth of the graph's width); what the plot cannot give, a smaller font
// makes up (down to 4 points). TRUE when something changed and the graph is to be painted again.
BOOL MakeLabelRoom(GrDesc* graph, int labels);
