#include "wingui/win_skin_engine.h"

#include <algorithm>

namespace quorvane {
namespace {

std::wstring Wide(const std::string& utf8) {
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  if (units <= 1) return {};
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), units);
  wide.pop_back();  // the terminating NUL
  return wide;
}

}  // namespace

WinSkinEngine::~WinSkinEngine() {
  if (context_ != INVALID_HANDLE_VALUE) {
    ::DeactivateActCtx(0, cookie_);
    ::ReleaseActCtx(context_);
  }
}

void WinSkinEngine::SkinAttach(const std::string& skinFilePath, const Text& /*password*/) {
  const std::wstring path = Wide(skinFilePath);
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
  context_ = created;
}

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
