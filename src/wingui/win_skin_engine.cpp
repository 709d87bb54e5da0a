/*
 * Keeps an activation context made from the skin file active on the thread that called SkinAttach
 * until this object is destroyed, which has to happen on that same thread.
 */
#include "wingui/win_skin_engine.h"

#include <algorithm>

#include "text/wide_text.h"

namespace quorvane {

WinSkinEngine::~WinSkinEngine() {
  if (context_ != INVALID_HANDLE_VALUE) {
    ::DeactivateActCtx(0, cookie_);
    ::ReleaseActCtx(context_);
  }
}

void WinSkinEngine::SkinAttach(const std::string& skinFilePath, const Text& /*password*/) {
  const std::wstring path = WideFromUtf8(skinFilePath);
  ACTCTXW context{};
  context.cbSize = sizeof(context);
  context.lpSource = path.c_str();
  HANDLE created = ::CreateActCtxW(&context);
  if (created == INVALID_HANDLE_VALUE) {
    return;
  }
  if (!::ActivateActCtx(created, &cookie_)) {
    ::ReleaseActCtx(created);
    return;
  }
  // Stored only once the context is active, so the destructor never deactivates or releases one
  // that failed.
  context_ = created;
}

// The layered style has to be set before the opacity can be; 300 counts as 255.
void WinSkinEngine::SkinAdjustAero(const std::array<int, 9>& values) {
  if (window_ == nullptr) {
    return;
  }
  ::SetWindowLongPtrW(window_, GWL_EXSTYLE,
                      ::GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_LAYERED);
  ::SetLayeredWindowAttributes(window_, 0, static_cast<BYTE>(std::clamp(values[0], 0, 255)),
                               LWA_ALPHA);
}

}  // namespace quorvane
