/*
 * Picks a likely match for a mistyped name by measuring its edit distance to each known name and
 * keeping the smallest within a limit. The distance folds letter case and turns "-" into "_"
 * before comparing, whereas equalIgnoringCase folds case alone.
 */
#include "common/nearest_name.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tarn_tools {
namespace {

char fold(char c) {
    if (c == '-') return '_';
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // A single row of the distance table is kept, so this holds the previous row's value one
        // column to the left, which the inner loop overwrites before it is needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t substitution = diagonal + (fold(a[i - 1]) == fold(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::optional<std::string> nearestName(std::string_view name, std::span<const std::string_view> known) {
    std::optional<std::string> best;
    // One more than a third of the length rounded up, because the test below is strict: 7 letters
    // give 4, so up to 3 edits pass. On a tie the earlier name stays.
    std::size_t bestDistance = std::max<std::size_t>(1, (name.size() + 2) / 3) + 1;
    for (std::string_view k : known) {
        const std::size_t d = editDistance(name, k);
        // A name changed in every letter ("q" for "A") is no likeness.
        if (d < bestDistance && d < name.size()) {
            bestDistance = d;
            best = std::string(k);
        }
    }
    return best;
}

}  // namespace tarn_tools
