// Process entry: stream set-up and the choice of mode.
#include "backend/batch_marking.h"
#include "backend/server.h"

int main(int, char**) {
    return 2;  // placeholder until the process entry lands
}
