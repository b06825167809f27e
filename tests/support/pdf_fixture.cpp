// Test documents written with MuPDF's PDF writer.
//
// Every run is drawn in Courier with explicit widths of 600/1000 for every
// code, so a glyph's advance is exactly 0.6 * size. The text reaches the
// extraction through /ToUnicode maps: each distinct code point of the
// document gets a one-byte code in one of a few simple fonts, and the map of
// that font turns the code back into the code point, whatever it is
// (controls, private use, supplementary planes). Printable ASCII keeps its
// own code in the first font so that rendered pages stay legible; U+0020 is
// code 32 in every font, the code PDF treats as the word space.
//
// The document description is turned into plain strings first; the MuPDF
// part only copies them into objects, inside one fz_try.
#include "tests/support/pdf_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include <mupdf/pdf.h>

#include "text/mupdf_context.h"
#include "text/text_services.h"

namespace {

constexpr int glyph_width = 600;  // advance of every code, in 1/1000 of the font size
static_assert(glyph_width == static_cast<int>(fixture_advance * 1000 + 0.5));
constexpr int space_code = 32;
constexpr int max_entries_per_block = 100;  // a CMap's limit for one bfchar block

struct font_code {
    int font;
    int code;
};

// Hands out one-byte codes: printable ASCII keeps its own code in font 0;
// every other code point takes the next free code, opening a new font when
// the current one is full.
class code_allocator {
public:
    font_code code_for(uint32_t cp) {
        if (cp >= 0x21 && cp <= 0x7E) {
            ensure_font(0);
            maps_[0][static_cast<int>(cp)] = cp;
            return {0, static_cast<int>(cp)};
        }
        const auto found = assigned_.find(cp);
        if (found != assigned_.end()) return found->second;
        ensure_font(font_);
        while (next_ > 255 || !is_free(font_, next_)) {
            if (next_ > 255) {
                ++font_;
                next_ = 1;
                ensure_font(font_);
            } else {
                ++next_;
            }
        }
        const font_code fc{font_, next_++};
        maps_[fc.font][fc.code] = cp;
        assigned_[cp] = fc;
        return fc;
    }

    // Per font: code -> code point. Code 32 maps to U+0020 in every font.
    const std::vector<std::map<int, uint32_t>>& maps() {
        ensure_font(0);
        return maps_;
    }

private:
    static bool is_free(int font, int code) {
        if (code == space_code) return false;
        return font != 0 || code < 0x21 || code > 0x7E;
    }
    void ensure_font(int font) {
        while (static_cast<int>(maps_.size()) <= font) maps_.push_back({{space_code, 0x20}});
    }

    std::vector<std::map<int, uint32_t>> maps_;
    std::map<uint32_t, font_code> assigned_;
    int font_ = 0;
    int next_ = 1;
};

std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

std::string hex_byte(int b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", b);
    return buf;
}

std::string utf16_hex(uint32_t cp) {
    char buf[16];
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
        const uint32_t v = cp - 0x10000;
        std::snprintf(buf, sizeof buf, "%04X%04X", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
    } else {
        std::snprintf(buf, sizeof buf, "%04X", cp & 0xFFFF);
    }
    return buf;
}

std::string to_unicode_cmap(const std::map<int, uint32_t>& map) {
    std::string s =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Fixture-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    auto it = map.begin();
    while (it != map.end()) {
        std::string block;
        int n = 0;
        for (; it != map.end() && n < max_entries_per_block; ++it, ++n) {
            block += "<" + hex_byte(it->first) + "> <" + utf16_hex(it->second) + ">\n";
        }
        s += std::to_string(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

struct plain_page {
    double width, height;
    int has_crop;
    double crop_x0, crop_y0, crop_x1, crop_y1;  // PDF (bottom-up) coordinates
    const char* content;
    size_t content_size;
};

// Writes the document; returns 0, or -1 with MuPDF's message in error.
int write_pdf(const char* path, const char* const* cmaps, int font_count, const plain_page* pages,
              int page_count, char* error, size_t error_size) {
    fz_context* ctx = new_silent_context();
    if (!ctx) {
        std::snprintf(error, error_size, "cannot create MuPDF context");
        return -1;
    }
    pdf_document* volatile doc = nullptr;
    pdf_obj* volatile fonts = nullptr;
    pdf_obj* volatile resources = nullptr;
    pdf_obj* volatile page = nullptr;
    fz_buffer* volatile buf = nullptr;
    volatile int result = 0;
    fz_try(ctx) {
        doc = pdf_create_document(ctx);
        fonts = pdf_new_dict(ctx, doc, font_count);
        for (int f = 0; f < font_count; ++f) {
            char name[16];
            std::snprintf(name, sizeof name, "F%d", f);
            pdf_obj* font = pdf_add_new_dict(ctx, doc, 8);
            pdf_dict_puts_drop(ctx, fonts, name, font);  // fonts keeps it alive
            buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(cmaps[f]),
                                                 std::strlen(cmaps[f]));
            pdf_dict_put_drop(ctx, font, PDF_NAME(ToUnicode), pdf_add_stream(ctx, doc, buf, nullptr, 0));
            fz_drop_buffer(ctx, buf);
            buf = nullptr;
            pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
            pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type1));
            pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), "Courier");
            pdf_dict_put_int(ctx, font, PDF_NAME(FirstChar), 0);
            pdf_dict_put_int(ctx, font, PDF_NAME(LastChar), 255);
            pdf_obj* widths = pdf_dict_put_array(ctx, font, PDF_NAME(Widths), 256);
            for (int code = 0; code < 256; ++code) pdf_array_push_int(ctx, widths, glyph_width);
        }
        resources = pdf_new_dict(ctx, doc, 1);
        pdf_dict_put(ctx, resources, PDF_NAME(Font), fonts);
        for (int i = 0; i < page_count; ++i) {
            const plain_page& p = pages[i];
            buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(p.content),
                                                 p.content_size);
            page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, static_cast<float>(p.width),
                                                       static_cast<float>(p.height)),
                                0, resources, buf);
            fz_drop_buffer(ctx, buf);
            buf = nullptr;
            if (p.has_crop) {
                pdf_dict_put_rect(ctx, page, PDF_NAME(CropBox),
                                  fz_make_rect(static_cast<float>(p.crop_x0), static_cast<float>(p.crop_y0),
                                               static_cast<float>(p.crop_x1), static_cast<float>(p.crop_y1)));
            }
            pdf_insert_page(ctx, doc, -1, page);
            pdf_drop_obj(ctx, page);
            page = nullptr;
        }
        pdf_save_document(ctx, doc, path, &pdf_default_write_options);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, buf);
        pdf_drop_obj(ctx, page);
        pdf_drop_obj(ctx, resources);
        pdf_drop_obj(ctx, fonts);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        std::snprintf(error, error_size, "%s", fz_caught_message(ctx));
        result = -1;
    }
    fz_drop_context(ctx);
    return result;
}

// The folder of this process's fixtures, removed when the process ends
// (but not by a forked child, such as a death test, that exits first).
struct fixture_folder {
    std::filesystem::path path;
    pid_t owner;
    fixture_folder()
        : path(std::filesystem::temp_directory_path() / ("olvarix-tests-" + std::to_string(getpid()))),
          owner(getpid()) {
        std::filesystem::create_directories(path);
    }
    ~fixture_folder() {
        if (getpid() != owner) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

pdf_fixture& pdf_fixture::page(double width, double height) {
    pages_.push_back(page_spec{width, height, false, 0, 0, 0, 0, {}, {}});
    return *this;
}

pdf_fixture& pdf_fixture::crop(double x0, double y0, double x1, double y1) {
    if (pages_.empty()) page();
    page_spec& p = pages_.back();
    p.has_crop = true;
    p.crop_x0 = x0;
    p.crop_y0 = y0;
    p.crop_x1 = x1;
    p.crop_y1 = y1;
    return *this;
}

pdf_fixture& pdf_fixture::text(double x, double baseline_y, std::string_view utf8, double size,
                               double char_spacing) {
    if (pages_.empty()) page();
    pages_.back().runs.push_back(run{x, baseline_y, size, char_spacing, std::string(utf8)});
    return *this;
}

pdf_fixture& pdf_fixture::fill(double x0, double y0, double x1, double y1, double r, double g, double b) {
    if (pages_.empty()) page();
    pages_.back().areas.push_back(area{x0, y0, x1, y1, r, g, b});
    return *this;
}

void pdf_fixture::save(const std::string& path) const {
    code_allocator codes;
    std::vector<std::string> contents;
    for (const page_spec& p : pages_) {
        std::string s;
        // Areas first, so that text stays visible on top of them.
        for (const area& a : p.areas) {
            s += "q " + number(a.r) + " " + number(a.g) + " " + number(a.b) + " rg " + number(a.x0) + " " +
                 number(p.height - a.y1) + " " + number(a.x1 - a.x0) + " " + number(a.y1 - a.y0) +
                 " re f Q\n";
        }
        for (const run& r : p.runs) {
            s += "BT " + number(r.char_spacing) + " Tc 1 0 0 1 " + number(r.x) + " " +
                 number(p.height - r.baseline_y) + " Tm\n";
            int current_font = -1;
            std::string pending;  // hex codes for the current font
            auto flush = [&] {
                if (!pending.empty()) s += "<" + pending + "> Tj\n";
                pending.clear();
            };
            size_t pos = 0;
            while (pos < r.utf8.size()) {
                const uint32_t cp = utf8_next_in(r.utf8, &pos);
                font_code fc = cp == 0x20 ? font_code{current_font < 0 ? 0 : current_font, space_code}
                                          : codes.code_for(cp);
                if (fc.font != current_font) {
                    flush();
                    s += "/F" + std::to_string(fc.font) + " " + number(r.size) + " Tf\n";
                    current_font = fc.font;
                }
                pending += hex_byte(fc.code);
            }
            flush();
            s += "ET\n";
        }
        contents.push_back(std::move(s));
    }

    std::vector<std::string> cmaps;
    for (const auto& map : codes.maps()) cmaps.push_back(to_unicode_cmap(map));
    std::vector<const char*> cmap_ptrs;
    for (const auto& c : cmaps) cmap_ptrs.push_back(c.c_str());

    std::vector<plain_page> plain;
    for (size_t i = 0; i < pages_.size(); ++i) {
        const page_spec& p = pages_[i];
        plain.push_back(plain_page{p.width, p.height, p.has_crop ? 1 : 0, p.crop_x0, p.height - p.crop_y1,
                                   p.crop_x1, p.height - p.crop_y0, contents[i].data(), contents[i].size()});
    }
    char error[512] = "";
    if (write_pdf(path.c_str(), cmap_ptrs.data(), static_cast<int>(cmap_ptrs.size()), plain.data(),
                  static_cast<int>(plain.size()), error, sizeof error) != 0) {
        throw std::runtime_error("cannot write " + path + ": " + error);
    }
}

fixture_box fixture_glyph_box(double x, double baseline_y, double size, int index, double char_spacing) {
    const double x0 = x + index * (fixture_advance * size + char_spacing);
    return {x0, baseline_y - fixture_ascent * size, x0 + fixture_advance * size,
            baseline_y + fixture_descent * size};
}

std::string fixture_path(std::string_view name) {
    static const fixture_folder folder;
    static std::atomic<int> counter{0};
    return (folder.path / (std::to_string(counter++) + "-" + std::string(name))).string();
}
