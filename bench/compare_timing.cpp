// Times one comparison of two documents:
//   compare_timing OLD NEW
// Prints the wall time, the unit counts and the region counts. Run it under
// /usr/bin/time -v for the peak memory.
#include <chrono>
#include <cstdio>

#include "compare/compare_documents.h"
#include "text/text_services.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: compare_timing OLD NEW\n");
        return 2;
    }
    install_out_of_memory_handler();
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<compare_result> result = compare_documents(argv[1], argv[2]);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!result) return 2;
    int kinds[3] = {0, 0, 0};
    for (const change_region& r : result->regions) ++kinds[r.kind];
    std::printf("%.3f s, pages %zu/%zu, units %d/%d, regions %zu (%d change, %d insert, %d delete), "
                "boxes %d\n",
                elapsed.count(), result->old_pages.size(), result->new_pages.size(),
                result->old_unit_count, result->new_unit_count, result->regions.size(), kinds[0],
                kinds[1], kinds[2], result->box_total);
    free_compare_result(std::move(result));
    return 0;
}
