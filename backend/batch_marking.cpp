#include "backend/batch_marking.h"

int run_batch(const char*, const char*, const char*) { return 2; }  // placeholder until batch lands
