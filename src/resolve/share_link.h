#pragma once

#include "text/text.h"

namespace quorvane {

// Whether `text` names one of the service's share hosts: what the window takes from the
// clipboard, and what each line of a list of links must hold.
[[nodiscard]] bool NamesAShareHost(const Text& text);

}  // namespace quorvane
