/*
 * Tests how the busy state of a window steers repaints and message boxes, through a subclass that
 * records instead of displaying. The public message box calls end in the overridden
 * ShowMessageBox, which notes the busy state at that moment. The display overrides call
 * RepaintWhileBusy, and the callback given to the base counts the repaints that result.
 */
#include "app/busy_window_operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/code_page.h"

namespace quorvane {
namespace {

// Differs from the 1 that ShowMessageBox returns, so a refused box can be told from a shown one.
constexpr int kCancelled = -7;

// Records its message boxes, and whether a handler counted as busy while each was shown.
class RecordingBusyWindow : public BusyWindowOperations {
 public:
  // The callback uses `repaints`, which is initialised after the base, so it must not run while
  // the base is being constructed.
  RecordingBusyWindow() : BusyWindowOperations([this] { ++repaints; }, kCancelled) {}

  Text GetText(Control /*control*/) override { return {}; }
  void SetText(Control /*control*/, const Text& /*text*/) override { RepaintWhileBusy(); }
  std::string GetUnicodeText(Control /*control*/) override { return {}; }
  void SetUnicodeText(Control /*control*/, const std::string& /*utf8*/) override {
    RepaintWhileBusy();
  }
  void SetTimerPeriod(Control /*timer*/, int /*milliseconds*/) override {}
  void SetProgressPosition(Control /*bar*/, int /*position*/) override { RepaintWhileBusy(); }
  void ShowWindow() override {}
  void AppendText(Control /*editBox*/, const Text& /*text*/) override {}
  void OpenAddress(const Text& /*address*/) override {}

  struct Shown {
    Text message;
    Text title;
    bool busy;
  };
  std::vector<Shown> shown;
  int repaints = 0;

 private:
  int ShowMessageBox(const Text& message, const Text& title) override {
    // Read during the call, because the busy state is back once MessageBox returns.
    shown.push_back({message, title, busy()});
    return 1;
  }
};

TEST(BusyWindowOperationsTest, AMessageBoxPausesTheBusyHandlerAndNoneShowsOnceClosed) {
  RecordingBusyWindow window;
  window.SetBusy(true);
  EXPECT_EQ(window.MessageBox("done", WindowOperations::kOkButton), 1);
  EXPECT_TRUE(window.busy());
  window.SetBusy(false);
  window.MessageBoxWithTitle("note", WindowOperations::kOkButton, "title");
  ASSERT_EQ(window.shown.size(), 2U);
  // MessageBox takes no title, so this is the default one, compared in code page 936.
  EXPECT_EQ(window.shown[0].title, Cp936FromUtf8("信息："));
  EXPECT_FALSE(window.shown[0].busy);
  EXPECT_EQ(window.shown[1].title, "title");

  window.SetClosed();
  // Once closed, the call returns the value given to the constructor and ShowMessageBox is not
  // reached: the count stays at 2.
  EXPECT_EQ(window.MessageBox("after", WindowOperations::kOkButton), kCancelled);
  EXPECT_EQ(window.shown.size(), 2U);
}

// The same kind of change is made idle and then busy; only the second raises the count, from 0 to
// 1.
TEST(BusyWindowOperationsTest, OnlyABusyHandlersDisplayChangesRepaint) {
  RecordingBusyWindow window;
  window.SetText(Control::按钮1, "idle");
  EXPECT_EQ(window.repaints, 0);
  window.SetBusy(true);
  window.SetProgressPosition(Control::进度条1, 50);
  EXPECT_EQ(window.repaints, 1);
}

}  // namespace
}  // namespace quorvane
