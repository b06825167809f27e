// Comparison units that carry only a key, for tests of the alignment and the
// change spans, which look at nothing else.
#pragma once

#include <string>
#include <vector>

#include "text/compare_units.h"

// One unit per key; the text repeats the key, one box on page 0.
inline std::vector<compare_unit> units_of_keys(const std::vector<std::string>& keys)
{
    std::vector<compare_unit> units;
    units.reserve(keys.size());
    for (const std::string& k : keys)
        units.push_back(compare_unit{k, k, {0, 0}, {}, 1});
    return units;
}

// One unit per character, keyed by that character.
inline std::vector<compare_unit> units_of(const std::string& letters)
{
    std::vector<std::string> keys;
    for (char c : letters)
        keys.emplace_back(1, c);
    return units_of_keys(keys);
}
