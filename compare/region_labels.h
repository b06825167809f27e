// Short labels of a unit range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/compare_units.h"

// Label of units [start, end): at most 14 unit texts, formatted.
std::string make_span_label(const std::vector<compare_unit>& units, int32_t start, int32_t end);

// White space collapsed to single blanks, trimmed, capped at 120 code points.
std::string format_label(const std::string& text);
