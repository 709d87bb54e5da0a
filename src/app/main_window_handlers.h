#pragma once

#include <functional>

#include "window/control.h"

namespace quorvane {

// What happens on the main window's events; an empty one does nothing.
struct MainWindowHandlers {
  std::function<void()> bannerClicked;
  std::function<void()> resolveClicked;
  std::function<void()> downloadClicked;
  std::function<void()> copyAddressClicked;
  std::function<void()> copyAllClicked;
  std::function<void()> watcherTick;
  // Asked when the user closes the window: true lets it go at once.
  std::function<bool()> closeRequested;

  // Whether the program handles the control's event; every other event keeps the toolkit's
  // default.
  [[nodiscard]] static bool Handles(Control control);
  // Runs the handler of the control's event, if the program has one.
  void Run(Control control) const;
};

}  // namespace quorvane
