// Process entry: stream set-up and the choice of mode.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "backend/batch_marking.h"
#include "backend/server.h"
#include "text/text_services.h"

int main(int argc, char** argv) {
    install_out_of_memory_handler();
    return 2;  // placeholder until the process entry lands
}
