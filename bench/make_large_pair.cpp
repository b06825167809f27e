// Writes a long pair of documents for timing the comparison:
//   make_large_pair FOLDER [PAGES] [EDITS]  ->  FOLDER/large-old.pdf, large-new.pdf
// The text is made of pseudo-words drawn with a skewed (Zipf-like) frequency,
// so common words repeat as they do in prose. NEW differs from OLD by EDITS
// edits spread evenly: inserted sentences, deleted sentences, rewritten
// phrases and moved paragraphs in turn. Fixed seed: the same arguments
// always give the same documents.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/flowed_text.h"

namespace {

constexpr int vocabulary_size = 6000;
constexpr int words_per_page = 420;  // about what a page of flowed text holds
constexpr double zipf_exponent = 1.05;

class word_source {
public:
    explicit word_source(unsigned seed) : random_(seed) {
        const char* onsets[] = {"b", "c", "d", "f", "g", "h", "l", "m", "n", "p", "r", "s", "t",
                                "v", "w", "st", "tr", "pl", "gr", "ch", "sh", "br"};
        const char* vowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai"};
        std::vector<double> weights;
        for (int i = 0; i < vocabulary_size; ++i) {
            std::string w;
            unsigned v = static_cast<unsigned>(i) * 2654435761u;
            const int syllables = 1 + static_cast<int>(i % 3) + (i > 400 ? 1 : 0);
            for (int s = 0; s < syllables; ++s) {
                w += onsets[v % 22];
                v /= 22;
                w += vowels[v % 8];
                v /= 8;
            }
            if (i % 5 == 0) w += "n";
            words_.push_back(w);
            weights.push_back(1.0 / std::pow(i + 1, zipf_exponent));
        }
        pick_ = std::discrete_distribution<int>(weights.begin(), weights.end());
    }

    std::string sentence() {
        const int length = 8 + static_cast<int>(random_() % 13);
        std::string s;
        for (int i = 0; i < length; ++i) {
            std::string w = words_[pick_(random_)];
            if (i == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
            if (!s.empty()) s += ' ';
            s += w;
        }
        return s + ".";
    }

    std::string paragraph() {
        const int sentences = 3 + static_cast<int>(random_() % 5);
        std::string p;
        for (int i = 0; i < sentences; ++i) p += (p.empty() ? "" : " ") + sentence();
        return p;
    }

    unsigned next() { return random_(); }

private:
    std::mt19937 random_;
    std::vector<std::string> words_;
    std::discrete_distribution<int> pick_;
};

// The sentences of a paragraph, split at ". ".
std::vector<std::string> sentences_of(const std::string& p) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < p.size()) {
        std::size_t end = p.find(". ", at);
        end = end == std::string::npos ? p.size() : end + 1;
        out.push_back(p.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& s : parts) out += (out.empty() ? "" : " ") + s;
    return out;
}

void write(const std::string& path, const std::vector<std::string>& paragraphs) {
    pdf_fixture doc;
    flowed_text flow(doc);
    for (const std::string& p : paragraphs) flow.paragraph(p);
    doc.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: make_large_pair FOLDER [PAGES] [EDITS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int pages = argc > 2 ? std::atoi(argv[2]) : 500;
    const int edits = argc > 3 ? std::atoi(argv[3]) : 40;

    word_source source(20240611u);
    std::vector<std::string> old_paragraphs;
    for (int words = 0; words < pages * words_per_page;) {
        old_paragraphs.push_back(source.paragraph());
        words += static_cast<int>(sentences_of(old_paragraphs.back()).size()) * 14;
    }
    std::vector<std::string> new_paragraphs = old_paragraphs;
    const std::size_t stride = new_paragraphs.size() / static_cast<std::size_t>(edits + 1);
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = stride * static_cast<std::size_t>(e + 1);
        std::vector<std::string> s = sentences_of(new_paragraphs[at]);
        switch (e % 4) {
            case 0:  // inserted sentence
                s.insert(s.begin() + 1, source.sentence());
                break;
            case 1:  // deleted sentence
                if (s.size() > 1) s.erase(s.begin() + 1);
                break;
            case 2:  // rewritten sentence
                s[1 % s.size()] = source.sentence();
                break;
            case 3: {  // paragraph moved a few paragraphs on, unchanged
                const std::string moved = new_paragraphs[at];
                new_paragraphs.erase(new_paragraphs.begin() + static_cast<long>(at));
                new_paragraphs.insert(new_paragraphs.begin() + static_cast<long>(at + 3), moved);
                continue;
            }
        }
        new_paragraphs[at] = join(s);
    }
    write(folder + "/large-old.pdf", old_paragraphs);
    write(folder + "/large-new.pdf", new_paragraphs);
    std::printf("%zu paragraphs, %d edits\n", old_paragraphs.size(), edits);
    return 0;
}
