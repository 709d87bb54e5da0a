#pragma once

#include <array>

#include "text/text.h"

namespace quorvane {

// The service's two share hosts without their top-level domain. Most links name the first, so it
// is looked for first.
inline constexpr std::array<const char*, 2> kShareHostFragments = {"pan.baidu", "yun.baidu"};

// Whether `text` holds `fragment`, in any letter case.
[[nodiscard]] bool HoldsFragment(const Text& text, const char* fragment);

// Whether `text` names one of the service's share hosts: what each line of a list of links must
// hold, as the window's clipboard watcher asks of the clipboard.
[[nodiscard]] bool NamesAShareHost(const Text& text);

}  // namespace quorvane
