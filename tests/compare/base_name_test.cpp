/*
 * Checks copy_base_name: it copies the part of a path after the last slash or backslash, whichever
 * comes later, into a fixed field. It keeps at most 259 bytes, even when the cut falls inside a
 * multi-byte character, and zero-fills the rest of the field.
 */
#include "compare/base_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(BaseName, TakesThePartBehindTheLastSeparatorAndCutsAt259Bytes) {
    const std::string long_name(300, 'n');
    // 258 ASCII bytes then a two-byte character: the cut falls inside it.
    const std::string split_char = std::string(258, 'a') + "\xc3\xa9";
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {"C:\\docs\\a.pdf", "a.pdf"},
        {"x/y\\z.pdf", "z.pdf"},
        {"x\\y/z.pdf", "z.pdf"},
        {"a.pdf", "a.pdf"},
        {"folder/", ""},
        {"folder\\", ""},
        {"", ""},
        {"/tmp/" + long_name, long_name.substr(0, 259)},
        {"d/" + split_char, split_char.substr(0, 259)},
    };
    for (const Case& c : cases) {
        char field[base_name_field_bytes];
        // Filling the field with 0x7f first makes any byte the copy leaves unwritten fail the zero
        // check below.
        std::memset(field, 0x7f, sizeof field);
        copy_base_name(field, c.path.c_str());
        EXPECT_EQ(std::string(field), c.expected) << c.path;
        for (std::size_t i = c.expected.size(); i < sizeof field; ++i)
            ASSERT_EQ(field[i], 0) << c.path << " byte " << i;
    }
}
