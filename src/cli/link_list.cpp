/*
 * Cuts a text into lines and sorts them into share links and the numbers of lines that hold
 * something else.
 */
#include "cli/link_list.h"

#include "resolve/share_link.h"
#include "text/code_page.h"

namespace quorvane {

namespace {

std::string_view Trimmed(std::string_view line) {
  constexpr std::string_view kBlanks = " \t\r\v\f";
  const std::size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

LinkList ReadLinkList(std::string_view text) {
  LinkList list;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    // A final newline leaves nothing, so "a\n" is one line, not two.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before the skip, so that numbers match the list's own lines.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::string link(line);
    // Only the test uses code page 936; the stored link stays UTF-8.
    if (NamesAShareHost(Cp936FromUtf8(link))) {
      list.links.push_back({number, link});
    } else {
      list.notLinks.push_back(number);
    }
  }
  return list;
}

}  // namespace quorvane
