#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "app/skin_engine.h"

namespace quorvane {

// The skin of this platform is the system's own visual style: the skin file is a manifest that
// asks for common controls 6, activated for every window created after it; the program carries
// the same manifest, so it is styled even when the file cannot be written. The first
// adjustment value is the main window's opacity (0 to 255), through a layered window.
class WinSkinEngine : public SkinEngine {
 public:
  WinSkinEngine() = default;
  ~WinSkinEngine() override;
  WinSkinEngine(const WinSkinEngine&) = delete;
  WinSkinEngine& operator=(const WinSkinEngine&) = delete;

  void SkinAttach(const std::string& skinFilePath, const Text& password) override;
  void SkinAdjustAero(const std::array<int, 9>& values) override;

  // The window the adjustment applies to; set once it exists.
  void SetMainWindow(HWND window) { window_ = window; }

 private:
  HANDLE context_ = INVALID_HANDLE_VALUE;
  ULONG_PTR cookie_ = 0;
  HWND window_ = nullptr;
};

}  // namespace quorvane
