#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

struct ListedLink {
  int line = 0;  // in the list it came from, from 1; 0: given as an argument
  std::string link;
};

struct LinkList {
  std::vector<ListedLink> links;
  std::vector<int> notLinks;  // lines that hold something other than a share link
};

// A list of share links, one per line: blank lines and lines whose first visible character is
// '#' are skipped, and the blanks around a link (a carriage return too) are not part of it.
[[nodiscard]] LinkList ReadLinkList(std::string_view text);

}  // namespace quorvane
