#include "app/window_template.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace quorvane {
namespace {

const ControlTemplate& Find(const WindowTemplate& layout, Control control) {
  for (const ControlTemplate& item : layout.controls) {
    if (item.control == control) {
      return item;
    }
  }
  throw std::logic_error("no such control");
}

TEST(ScaledTemplate, MultipliesTheWindowAndEveryControl) {
  const WindowTemplate layout = ScaledTemplate(MainWindowTemplate("/tmp/"), 1.25);
  EXPECT_EQ(layout.outerWidth, 546);
  EXPECT_EQ(layout.outerHeight, 598);
  // 8, 289, 80 × 20: left 10, top 361.25, right 110, bottom 386.25.
  const ControlTemplate& copyAll = Find(layout, Control::一键复制);
  EXPECT_EQ(copyAll.left, 10);
  EXPECT_EQ(copyAll.top, 361);
  EXPECT_EQ(copyAll.width, 100);
  EXPECT_EQ(copyAll.height, 25);
  // Texts, pages and kinds stay.
  EXPECT_EQ(Find(layout, Control::标签2).text, "下载路径：");
  EXPECT_EQ(Find(layout, Control::标签2).page, 1);

  const WindowTemplate same = ScaledTemplate(MainWindowTemplate("/tmp/"), 1.0);
  const WindowTemplate original = MainWindowTemplate("/tmp/");
  for (std::size_t i = 0; i < original.controls.size(); ++i) {
    EXPECT_EQ(same.controls[i].left, original.controls[i].left);
    EXPECT_EQ(same.controls[i].top, original.controls[i].top);
    EXPECT_EQ(same.controls[i].width, original.controls[i].width);
    EXPECT_EQ(same.controls[i].height, original.controls[i].height);
  }
}

// Controls that meet or line up in the template still do once scaled, and no size strays
// more than a pixel from its exact share.
TEST(ScaledTemplate, EdgesThatMeetStillMeet) {
  const WindowTemplate original = MainWindowTemplate("/tmp/");
  for (const double factor : {1.25, 1.5, 1.75, 2.0}) {
    SCOPED_TRACE(factor);
    const WindowTemplate scaled = ScaledTemplate(original, factor);
    const auto edges = [](const ControlTemplate& item) {
      return std::vector<int>{item.left, item.top, item.left + item.width, item.top + item.height};
    };
    for (std::size_t a = 0; a < original.controls.size(); ++a) {
      const ControlTemplate& item = scaled.controls[a];
      EXPECT_LE(std::abs(item.width - original.controls[a].width * factor), 1.0) << item.name;
      EXPECT_LE(std::abs(item.height - original.controls[a].height * factor), 1.0) << item.name;
      for (std::size_t b = 0; b < original.controls.size(); ++b) {
        const std::vector<int> before = edges(original.controls[a]);
        const std::vector<int> otherBefore = edges(original.controls[b]);
        const std::vector<int> after = edges(item);
        const std::vector<int> otherAfter = edges(scaled.controls[b]);
        for (std::size_t i = 0; i < 4; ++i) {
          for (std::size_t j = 0; j < 4; ++j) {
            if (before[i] == otherBefore[j]) {
              EXPECT_EQ(after[i], otherAfter[j]) << item.name << " " << scaled.controls[b].name;
            }
          }
        }
      }
    }
  }
}

// The layout grows with the desktop's text and never shrinks below what it was drawn for.
TEST(TextScaleFor, IsTheResolutionOverTheUsualOneAndNeverBelowOne) {
  struct Case {
    double dotsPerInch;
    double scale;
  };
  const std::vector<Case> cases = {
      {96, 1.0},
      {120, 1.25},
      {144, 1.5},
      {192, 2.0},
      {72, 1.0},
      // Unknown: GDK gives -1 where the desktop sets none.
      {0, 1.0},
      {-1, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(TextScaleFor(c.dotsPerInch), c.scale) << c.dotsPerInch;
  }
}

// The choice of connections sits beside the download button, clear of every control of its page,
// and shows the count it was given.
TEST(MainWindowTemplate, NoTwoControlsOfAPageOverlap) {
  const WindowTemplate layout = MainWindowTemplate("/tmp/", 8);
  EXPECT_EQ(Find(layout, Control::组合框_连接数).text, "8");
  EXPECT_EQ(Find(layout, Control::标签_连接数).text, "连接数");
  EXPECT_EQ(Find(MainWindowTemplate("/tmp/"), Control::组合框_连接数).text, "1");
  for (const ControlTemplate& a : layout.controls) {
    for (const ControlTemplate& b : layout.controls) {
      // Timers are not drawn.
      if (&a == &b || a.page != b.page || a.page == kWindowPage || a.kind == ControlKind::Timer ||
          b.kind == ControlKind::Timer) {
        continue;
      }
      const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                         a.top + a.height <= b.top || b.top + b.height <= a.top;
      EXPECT_TRUE(apart) << a.name << " " << b.name;
    }
  }
}

}  // namespace
}  // namespace quorvane
