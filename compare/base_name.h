// The file name part of a path, as the comparison result stores it.
#pragma once

#include <cstddef>

constexpr std::size_t base_name_field_bytes = 260;  // 259 bytes of name and a NUL

// Copies the part of path behind its last '/' or '\\' (both count on every
// platform) into field: at most 259 bytes, cut even inside a multi-byte
// character, then zero bytes to the end of the field.
void copy_base_name(char (&field)[base_name_field_bytes], const char* path);
