// Small builders of comparison units for the region tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/compare_units.h"

struct placed_box {
    int32_t page;
    rect box;
};

inline compare_unit make_unit(std::string key, std::string text, std::vector<placed_box> boxes) {
    compare_unit u{};
    u.key = std::move(key);
    u.text = std::move(text);
    u.box_count = static_cast<int32_t>(boxes.size());
    for (size_t k = 0; k < boxes.size() && k < 2; ++k) {
        u.pages[k] = boxes[k].page;
        u.boxes[k] = boxes[k].box;
    }
    return u;
}

// One unit per whitespace-separated word of words; key and text are the word.
// The units flow in lines of per_line words, 20 points apart, on page 0; each
// word box is 20 wide and 10 high, 30 apart.
inline std::vector<compare_unit> flowing_units(const std::string& words, int per_line = 100) {
    std::vector<compare_unit> units;
    size_t pos = 0;
    while (pos < words.size()) {
        const size_t start = words.find_first_not_of(' ', pos);
        if (start == std::string::npos) break;
        size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        const int i = static_cast<int>(units.size());
        const double x = (i % per_line) * 30.0;
        const double y = (i / per_line) * 20.0;
        const std::string w = words.substr(start, end - start);
        units.push_back(make_unit(w, w, {{0, {x, y, x + 20, y + 10}}}));
        pos = end;
    }
    return units;
}
