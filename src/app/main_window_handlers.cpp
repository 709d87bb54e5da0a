#include "app/main_window_handlers.h"

#include <utility>

namespace quorvane {
namespace {

// What each control's event runs. The feedback link opens its page through the banner's
// handler, so that a failure passes silently.
constexpr std::pair<Control, std::function<void()> MainWindowHandlers::*> kHandledEvents[] = {
    {Control::图片框1, &MainWindowHandlers::bannerClicked},
    {Control::超级链接框1, &MainWindowHandlers::bannerClicked},
    {Control::按钮1, &MainWindowHandlers::resolveClicked},
    {Control::一键复制, &MainWindowHandlers::copyAllClicked},
    {Control::一键地址, &MainWindowHandlers::copyAddressClicked},
    {Control::下载, &MainWindowHandlers::downloadClicked},
    {Control::时钟3, &MainWindowHandlers::watcherTick},
};

}  // namespace

bool MainWindowHandlers::Handles(Control control) {
  for (const auto& [source, member] : kHandledEvents) {
    if (source == control) {
      return true;
    }
  }
  return false;
}

void MainWindowHandlers::Run(Control control) const {
  for (const auto& [source, member] : kHandledEvents) {
    if (source == control && this->*member) {
      (this->*member)();
    }
  }
}

}  // namespace quorvane
