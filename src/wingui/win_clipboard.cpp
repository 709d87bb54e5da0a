#include "wingui/win_clipboard.h"

#include <cstring>
#include <string>

#include "text/code_page.h"

namespace quorvane {
namespace {

// Open until this object goes.
class OpenClipboard {
 public:
  explicit OpenClipboard(HWND owner) : open_(::OpenClipboard(owner) != FALSE) {}
  ~OpenClipboard() {
    if (open_) ::CloseClipboard();
  }
  OpenClipboard(const OpenClipboard&) = delete;
  OpenClipboard& operator=(const OpenClipboard&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

}  // namespace

Text WinClipboard::GetText() {
  const OpenClipboard clipboard(owner_);
  if (!clipboard) {
    return {};
  }
  HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  const auto* wide = data == nullptr ? nullptr : static_cast<const char16_t*>(::GlobalLock(data));
  if (wide == nullptr) {
    return {};
  }
  // A text never holds a zero character: it ends at the first one, and never past the memory
  // the clipboard holds.
  const std::size_t units = ::GlobalSize(data) / sizeof(char16_t);
  const std::u16string_view held(wide, units);
  const Text text = Cp936FromUtf16(held.substr(0, held.find(u'\0')));
  ::GlobalUnlock(data);
  return text;
}

bool WinClipboard::SetText(const Text& text) {
  const std::u16string wide = Utf16FromCp936(text);
  const std::size_t bytes = (wide.size() + 1) * sizeof(char16_t);
  const OpenClipboard clipboard(owner_);
  if (!clipboard || !::EmptyClipboard()) {
    return false;
  }
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  void* target = memory == nullptr ? nullptr : ::GlobalLock(memory);
  if (target == nullptr) {
    if (memory != nullptr) ::GlobalFree(memory);
    return false;
  }
  std::memcpy(target, wide.c_str(), bytes);
  ::GlobalUnlock(memory);
  // Once it is set, the clipboard owns the memory.
  if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    ::GlobalFree(memory);
    return false;
  }
  return true;
}

}  // namespace quorvane
