// Allocation that never comes back without memory. Running out of memory is
// fatal everywhere in the system: one message on stderr, exit code 2, and
// nothing on stdout, so the viewer never sees a half-written reply.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "text/text_services.h"

void out_of_memory() {
    std::fputs("ERROR out of memory\n", stderr);
    std::exit(2);  // flushes the buffered streams
}

namespace {

// A request that size_t cannot express can never be met.
void check_size(uint64_t size) {
    if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
        if (size > SIZE_MAX) out_of_memory();
    }
}

}  // namespace

void* xmalloc(uint64_t size) {
    check_size(size);
    void* block = std::malloc(size == 0 ? 1 : static_cast<size_t>(size));
    if (!block) out_of_memory();
    return block;
}

void* xrealloc(void* block, uint64_t size) {
    check_size(size);
    void* moved = std::realloc(block, size == 0 ? 1 : static_cast<size_t>(size));
    if (!moved) out_of_memory();
    return moved;
}

void install_out_of_memory_handler() { std::set_new_handler(out_of_memory); }
