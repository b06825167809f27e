#include "compare/base_name.h"

#include <algorithm>
#include <cstring>

void copy_base_name(char (&field)[base_name_field_bytes], const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    // The viewer only shows the name; a byte cut is acceptable there, an
    // overflow of the fixed field is not.
    const std::size_t length = std::min(std::strlen(name), base_name_field_bytes - 1);
    std::memset(field, 0, base_name_field_bytes);
    std::memcpy(field, name, length);
}
