#include "tests/support/pdf_fixture.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

std::string fixture_path(std::string_view name) {
    static std::atomic<int> counter{0};
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("olvarix-tests-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const int n = counter++;
    return (folder / (std::to_string(n) + "-" + std::string(name))).string();
}
