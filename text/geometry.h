// The plain rectangle that boxes travel in between stages.
#pragma once

// Points in page space relative to the page's top-left corner, y downwards.
struct rect {
    double x0, y0, x1, y1;
};
