// Text services shared by every stage: a lenient UTF-8 decoder, allocation
// that never returns without memory, the comparison form of a text
// (compatibility-normalised, lower case, no white space) and the two
// character classes the comparison relies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Decodes the code point at *pos and advances *pos past it (one byte for an
// invalid sequence, which yields U+FFFD). At the terminating NUL it returns 0
// and steps past the NUL. Never reads beyond the NUL.
uint32_t utf8_next(const char** pos);

// Decodes the code point at text[*pos] as utf8_next does, with the end of
// the view in place of the NUL: at the end it returns 0 and leaves *pos there.
uint32_t utf8_next_in(std::string_view text, size_t* pos);

// Number of code points as utf8_next steps through the NUL-terminated text.
int32_t utf8_length(const char* text);

// Last code point as utf8_next decodes it; 0 for the empty text.
uint32_t utf8_last_char(const char* text);

// Allocation that never returns null: a request for 0 bytes gets 1 byte, and
// a refusal writes "ERROR out of memory" to stderr and exits with code 2.
// The caller owns the block and releases it with free().
void* xmalloc(uint64_t size);
void* xrealloc(void* block, uint64_t size);

// Writes "ERROR out of memory" and ends the process with exit code 2.
[[noreturn]] void out_of_memory();

// Makes every operator new failure end the process like xmalloc does.
// Called once at start-up; idempotent.
void install_out_of_memory_handler();

// The comparison form of a text: NFKC, then simple lower case, then every
// white-space code point removed. Ill-formed UTF-8 becomes U+FFFD.
std::string normalise_text(std::string_view text);

// normalise_text without its ASCII shortcut: every text goes through ICU.
// The shortcut must give exactly this result.
std::string normalise_text_unicode(std::string_view text);

// 1 for a letter or decimal digit, else 0. Never allocates.
int is_alnum_char(int32_t c);

// 1 for white space, else 0. Never allocates.
int is_space_char(int32_t c);

// Only the letters and digits of the text, in shortest UTF-8, case kept.
std::string alnum_key(std::string_view text);

// Appends the shortest UTF-8 encoding of cp (1 to 4 bytes) to out; a value
// above 0x1FFFFF, which four bytes cannot hold, is written as U+FFFD.
void append_utf8(std::string& out, uint32_t cp);
