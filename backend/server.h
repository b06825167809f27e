// Server mode: the line protocol on stdin/stdout.
#pragma once

// Serves commands until "QUIT" or end of input. Returns the exit code.
int run_server();
