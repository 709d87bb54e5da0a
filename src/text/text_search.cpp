/*
 * Searches, replaces and splits texts by running PatternScan over them, directly or through
 * ReplaceMatches. Positions from callers start at 1 and the scan's offsets at 0, so each search
 * converts on the way in and out.
 */
#include <cstddef>
#include <optional>

#include "text/pattern_scan.h"
#include "text/replace_matches.h"
#include "text/text.h"

namespace quorvane {

int FindText(const Text& text, const Text& pattern, int start, bool ignoreCase) {
  const std::size_t from = start >= 1 ? static_cast<std::size_t>(start) - 1 : 0;
  if (from >= text.size()) return -1;
  // PatternScan needs a pattern that is not empty. The answer is 1 whatever `start` is, but an
  // empty text has already given -1.
  if (pattern.empty()) return 1;
  PatternScan scan(text, pattern, ignoreCase, from);
  const auto match = scan.Next();
  return match ? static_cast<int>(*match) + 1 : -1;
}

int FindTextReverse(const Text& text, const Text& pattern, std::optional<int> start,
                    bool ignoreCase) {
  std::size_t region = text.size();
  // A match must end before `start`: 5 leaves the first 4 bytes to search.
  if (start) region = *start <= 1 ? 0 : std::min(static_cast<std::size_t>(*start) - 1, region);
  if (pattern.empty()) return region >= 1 ? 1 : -1;
  PatternScan scan(text, pattern, ignoreCase, 0, region);
  int last = -1;
  // Without SkipMatch overlapping matches count too: "aa" in "aaa" gives 2.
  for (auto match = scan.Next(); match; match = scan.Next()) last = static_cast<int>(*match) + 1;
  return last;
}

Text ReplaceText(const Text& text, const Text& find, const Text& replacement, int start,
                 std::optional<int> count, bool caseSensitive) {
  return ReplaceMatches(text, find, replacement, start, count, !caseSensitive);
}

TextArray SplitText(const Text& text, const Text& delimiter, std::optional<int> maxCount) {
  TextArray items;
  if (text.empty() || maxCount == 0) return items;
  if (delimiter.empty()) return {text};
  // The item count is never negative, so a negative limit is never reached.
  const auto full = [&] { return maxCount && static_cast<int>(items.size()) == *maxCount; };
  PatternScan scan(text, delimiter, false);
  std::size_t cut = 0;
  while (!full()) {
    const auto match = scan.Next();
    if (!match) break;
    items.emplace_back(text, cut, *match - cut);
    cut = *match + delimiter.size();
    scan.SkipMatch();
  }
  // Once the limit is reached the rest is dropped: "a,b,c" with a limit of 2 gives "a" and "b".
  if (cut < text.size() && !full()) items.emplace_back(text, cut);
  return items;
}

int ItemCount(const TextArray& items) {
  return static_cast<int>(items.size());
}

void AppendItem(TextArray& items, const Text& text) {
  items.push_back(text);
}

}  // namespace quorvane
