#pragma once

#include <string>
#include <string_view>

#include "app/skin_engine.h"

namespace quorvane {

// The name of the skin file inside the skin folder.
inline constexpr const char* kSkinFileName = "quorvane.skin";

// Writes `skinFile` into `folder` (creating the folder when it is missing), replacing
// whatever is there, then attaches it. A failed write is passed over: a skin is decoration, and
// an older file at that path is better than none.
void DeploySkin(SkinEngine& engine, const std::string& folder, std::string_view skinFile);

}  // namespace quorvane
