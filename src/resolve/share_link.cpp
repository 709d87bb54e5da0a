#include "resolve/share_link.h"

namespace quorvane {

namespace {

// The service's two share hosts without their top-level domain. Most links name the first,
// so it is looked for first.
constexpr const char* kPanHostFragment = "pan.baidu";
constexpr const char* kYunHostFragment = "yun.baidu";

}  // namespace

bool NamesAShareHost(const Text& text) {
  return FindText(text, kPanHostFragment, 0, false) != -1 ||
         FindText(text, kYunHostFragment, 0, false) != -1;
}

}  // namespace quorvane
