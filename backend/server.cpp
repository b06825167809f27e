#include "backend/server.h"

int run_server() { return 2; }  // placeholder until the server lands
