// Process entry: stream set-up and the choice of mode.
#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "backend/batch_marking.h"
#include "backend/server.h"
#include "text/text_services.h"

int main(int argc, char** argv) {
    install_out_of_memory_handler();
    // A viewer that closes its end of the pipe must not kill the server
    // mid-write: the failed write is ignored and the loop ends at the end
    // of input, as it does for any other viewer exit.
    std::signal(SIGPIPE, SIG_IGN);
    // Usage text is only worth writing when stdout leads somewhere (a
    // terminal, a file or a pipe); the streams are untranslated already.
    const bool output_usable = fcntl(1, F_GETFD) != -1;

    if (argc == 2 && std::strcmp(argv[1], "--server") == 0) return run_server();
    if (argc == 4) return run_batch(argv[1], argv[2], argv[3]);
    if (output_usable) {
        std::fputs("Usage: olvarix-backend OLD.pdf NEW.pdf OUT.pdf\n"
                   "       (the viewer spawns olvarix-backend --server for interactive use)\n",
                   stderr);
    }
    return 2;
}
