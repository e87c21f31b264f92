/*
 * Keeps the two-way table between character sequences and the numbers that stand for them in
 * cells. ClusterChar passes a lone character through and has the table find or add a longer
 * sequence; ClusterText goes the other way. Both share one table, which takes no lock.
 */
#include "screen/Clusters.h"

#include "screen/Cell.h"

#include <unordered_map>
#include <vector>

namespace {

class TClusterTable {
 public:
  std::uint32_t Number(const std::u32string& text) {
    if (const auto found = FNumbers.find(text); found != FNumbers.end()) return found->second;
    if (kFirstCluster + FTexts.size() > kCharMask) return text[0];
    // The number is the index the text is about to get, so it is taken before the push: the first
    // is 0x110000, the next 0x110001. Entries are not removed, so numbers already in cells keep
    // their meaning.
    const auto number = static_cast<std::uint32_t>(kFirstCluster + FTexts.size());
    FTexts.push_back(text);
    FNumbers.emplace(text, number);
    return number;
  }

  std::u32string Text(std::uint32_t ch) const {
    if (ch < kFirstCluster) return std::u32string(1, static_cast<char32_t>(ch));
    const std::size_t k = ch - kFirstCluster;
    return k < FTexts.size() ? FTexts[k] : std::u32string(1, U' ');
  }

 private:
  std::vector<std::u32string> FTexts;
  std::unordered_map<std::u32string, std::uint32_t> FNumbers;
};

// One table for the program: the window's thread is the only one that makes
// or reads cells.
TClusterTable& Table() {
  static TClusterTable table;
  return table;
}

}  // namespace

std::uint32_t ClusterChar(const std::uint32_t* chars, std::size_t count) {
  // A count of 0 also reads chars[0], so the caller must pass at least one character.
  if (count <= 1) return chars[0];
  return Table().Number(std::u32string(chars, chars + count));
}

std::u32string ClusterText(std::uint32_t ch) {
  return Table().Text(ch);
}
