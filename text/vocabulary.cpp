// The vocabulary: every extracted word of both documents, normalised, with
// the number of times it occurs.
//
// Each word's characters are joined in their stored order (not their order
// along the line) and normalised; equal texts are counted in a hash map and
// the distinct texts are then sorted once in byte order. Invariant of the
// result: texts strictly ascending under strcmp, counts summing to the total
// number of words. Cost: one normalisation per word, O(d log d) for the d
// distinct texts; memory is proportional to the distinct texts, not to the
// words, because repeated words only bump a counter.
#include "text/vocabulary.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "text/text_services.h"

int compare_strings(const std::string& a, const std::string& b)
{
    return std::strcmp(a.c_str(), b.c_str());
}

void append_word_text(std::string& out, const text_word& word)
{
    for (const text_char& c : word.chars)
        out.append(c.utf8, strnlen(c.utf8, sizeof c.utf8));
}

std::vector<vocabulary_entry> build_vocabulary(const document_text& old_doc,
                                               const document_text& new_doc)
{
    std::unordered_map<std::string, int32_t> counts;
    std::string joined;  // reused for every word
    for (const document_text* doc : {&old_doc, &new_doc}) {
        for (const text_word& word : doc->words) {
            joined.clear();
            append_word_text(joined, word);
            ++counts.try_emplace(normalise_text(joined), 0).first->second;
        }
    }

    std::vector<vocabulary_entry> entries;
    entries.reserve(counts.size());
    while (!counts.empty()) {
        auto node = counts.extract(counts.begin());
        entries.push_back({std::move(node.key()), node.mapped()});
    }
    std::sort(entries.begin(), entries.end(), [](const vocabulary_entry& a, const vocabulary_entry& b) {
        return compare_strings(a.text, b.text) < 0;
    });

    // Texts that differ only after an embedded NUL are equal to strcmp; merge
    // them so that lookups by bisection find one entry with the full count.
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (kept > 0 && compare_strings(entries[kept - 1].text, entries[i].text) == 0)
            entries[kept - 1].count += entries[i].count;
        else if (kept++ != i)
            entries[kept - 1] = std::move(entries[i]);
    }
    entries.resize(kept);
    return entries;
}

int32_t vocabulary_count(const std::vector<vocabulary_entry>& vocabulary, const std::string& norm)
{
    auto it = std::lower_bound(vocabulary.begin(), vocabulary.end(), norm,
                               [](const vocabulary_entry& e, const std::string& key) {
                                   return compare_strings(e.text, key) < 0;
                               });
    if (it != vocabulary.end() && compare_strings(it->text, norm) == 0)
        return it->count;
    return 0;
}
