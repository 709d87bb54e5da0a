// Feeds arbitrary bytes to the URL reading, the cookie merging and the header making-safe: none
// may crash, a URL for a request holds no blank or control byte, the merge hands back what it
// left in `cookies`, and a header line made safe holds no control byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fetch/absolute_url.h"
#include "fetch/cookie_merge.h"
#include "fetch/safe_request_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  if (size < 2) return 0;
  // A text never holds a zero byte: the rest is cut into two texts at its first two zeros.
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t cut = rest.find('\0');
  const Text first = rest.substr(0, cut);
  const Text second =
      cut == std::string::npos ? Text{} : rest.substr(cut + 1, rest.find('\0', cut + 1) - cut - 1);

  for (const std::optional<std::string>& url :
       {RequestUrl(first), std::optional(AbsoluteUrl("http://h/a/b?c", first)),
        std::optional(AbsoluteUrl(first, second))}) {
    for (const char c : url.value_or("")) {
      if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) std::abort();
    }
  }

  for (const Text& safe : {SafeHeaderLine(first), SafeHeaderValue("Referer", first)}) {
    for (const char c : safe) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
  }

  Text cookies = first;
  Text newCookies = second;
  const Text merged = MergeCookies(cookies, newCookies);
  if (merged != cookies || FindText(newCookies, " ") != -1 || FindText(cookies, ";;") != -1) {
    std::abort();
  }
  return 0;
}
