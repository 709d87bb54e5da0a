/*
 * Tests how boxes are enlarged to hold their measured texts: one box alone, then a row of
 * neighbours competing for space, then the main window's layout. A need gives a width, a height,
 * and an anchor for each direction. FittedTemplate gets two callbacks, one giving a control's
 * need, or nothing when it has none, and one giving the room of a page. The fitted controls are
 * compared with the originals by index, so their order must be kept.
 */
#include "app/fitted_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {
namespace {

using A = TextAnchor;

// Compared as a whole, so that one expectation covers position and size.
struct Box {
  int left;
  int top;
  int width;
  int height;
  bool operator==(const Box&) const = default;
};

Box BoxOf(const ControlTemplate& item) {
  return {item.left, item.top, item.width, item.height};
}

// Only the control, its kind and its box vary in these tests; the other fields stay blank or 0.
ControlTemplate Item(Control control, Box box, ControlKind kind = ControlKind::Label) {
  return {control, "", kind, 0, box.left, box.top, box.width, box.height, ""};
}

// GoogleTest finds this by its name and the namespace of Box, and a failure then shows "35,40
// 40x15" instead of raw bytes.
void PrintTo(const Box& box, std::ostream* out) {
  *out << box.left << "," << box.top << " " << box.width << "x" << box.height;
}

TEST(GrownBox, GrowsAwayFromItsTextsAnchor) {
  struct Case {
    const char* what;
    TextNeed need;
    Box grown;
  };
  // The box spans 100 to 180 across. A text 95 wide needs 15 more: anchored at the start the left
  // edge stays at 100, at the end it moves to 85, and in the middle it moves by 7, half of 15
  // rounded down, to 93. A need smaller than the box does not shrink it, so a height of 12 leaves
  // 20.
  const Box box{100, 50, 80, 20};
  const std::vector<Case> cases = {
      {"fits", {60, 12, A::Start, A::Start}, box},
      {"fits exactly", {80, 20, A::Middle, A::Middle}, box},
      {"wider, left-aligned", {95, 12, A::Start, A::Start}, {100, 50, 95, 20}},
      {"wider, centred", {95, 12, A::Middle, A::Middle}, {93, 50, 95, 20}},
      {"wider, right-aligned", {95, 12, A::End, A::Start}, {85, 50, 95, 20}},
      {"higher, top-aligned", {60, 25, A::Start, A::Start}, {100, 50, 80, 25}},
      {"higher, centred", {60, 25, A::Start, A::Middle}, {100, 48, 80, 25}},
      {"both", {90, 22, A::Middle, A::End}, {95, 48, 90, 22}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxOf(GrownBox(Item(Control::标签2, box), c.need)), c.grown) << c.what;
  }
}

// A row of the resolve page in small: a button, a label and a link, with 20 pixels free
// between the button and the label, under a large box that the label touches, inside a page
// whose room ends at 100 across and 60 down. A timer sits in the gap before the link.
TEST(FittedTemplate, GrowsIntoFreeSpaceAndNeverOverANeighbour) {
  struct Case {
    const char* what;
    std::map<Control, TextNeed> needs;
    // Lists only the controls whose boxes change; the others must keep theirs.
    std::map<Control, Box> expected;
  };
  const WindowTemplate row{
      "",
      0,
      0,
      {},
      {
          Item(Control::编辑框_解析, {0, 0, 100, 40}, ControlKind::EditBox),
          Item(Control::一键复制, {0, 40, 20, 15}, ControlKind::Button),
          Item(Control::透明标签3, {40, 40, 30, 15}),
          Item(Control::超级链接框1, {75, 40, 25, 15}, ControlKind::HyperLinker),
          Item(Control::时钟3, {71, 40, 3, 15}, ControlKind::Timer),
      }};
  // Across, the button spans 0 to 20, the label 40 to 70 and the link 75 to 100. A label needing
  // 40 stops at the link and starts at 35; one needing 80 is cut to the 55 between 20 and 75. A
  // link needing only 10 of its 25 can give up 15: it then starts at 90, and the label gets 20 to
  // 90. In the last case the label grows first, to 74, so the link, needing 30, gets only the 26
  // from 74 to 100.
  const std::vector<Case> cases = {
      {"nothing grows", {{Control::透明标签3, {20, 10}}, {Control::一键复制, {20, 15}}}, {}},
      {"into the gap before the link, where a timer takes no room",
       {{Control::透明标签3, {34, 10}}},
       {{Control::透明标签3, {40, 40, 34, 15}}}},
      {"moves left, as little as it can",
       {{Control::透明标签3, {40, 10}}},
       {{Control::透明标签3, {35, 40, 40, 15}}}},
      {"cut to the space between button and link",
       {{Control::透明标签3, {80, 10}}},
       {{Control::透明标签3, {20, 40, 55, 15}}}},
      {"a link with room to spare moves aside",
       {{Control::透明标签3, {40, 10}}, {Control::超级链接框1, {10, 10}}},
       {{Control::透明标签3, {40, 40, 40, 15}}, {Control::超级链接框1, {80, 40, 20, 15}}}},
      {"as far as its room to spare, then the box moves and is cut",
       {{Control::透明标签3, {80, 10}}, {Control::超级链接框1, {10, 10}}},
       {{Control::透明标签3, {20, 40, 70, 15}}, {Control::超级链接框1, {90, 40, 10, 15}}}},
      {"a button with room to spare on the left gives up its right edge",
       {{Control::透明标签3, {55, 10, A::End, A::Start}}, {Control::一键复制, {12, 15}}},
       {{Control::透明标签3, {15, 40, 55, 15}}, {Control::一键复制, {0, 40, 15, 15}}}},
      {"down to the room's bottom, not into the box above",
       {{Control::透明标签3, {30, 30}}},
       {{Control::透明标签3, {40, 40, 30, 20}}}},
      {"a centred button past the room's left edge moves right",
       {{Control::一键复制, {30, 15, A::Middle, A::Middle}}},
       {{Control::一键复制, {0, 40, 30, 15}}}},
      {"an earlier grown box is a neighbour of a later one",
       {{Control::透明标签3, {34, 10}}, {Control::超级链接框1, {30, 10}}},
       {{Control::透明标签3, {40, 40, 34, 15}}, {Control::超级链接框1, {74, 40, 26, 15}}}},
  };
  for (const Case& c : cases) {
    const WindowTemplate fitted = FittedTemplate(
        row,
        [&c](const ControlTemplate& item) -> std::optional<TextNeed> {
          // A control the case doesn't name reports no need, which is not the same as a small one:
          // the link gives up space only when its need is known.
          const auto found = c.needs.find(item.control);
          return found == c.needs.end() ? std::nullopt : std::optional(found->second);
        },
        [](int /*page*/) {
          return Area{0, 0, 100, 60};
        });
    for (std::size_t i = 0; i < row.controls.size(); ++i) {
      const auto changed = c.expected.find(row.controls[i].control);
      EXPECT_EQ(BoxOf(fitted.controls[i]),
                changed == c.expected.end() ? BoxOf(row.controls[i]) : changed->second)
          << c.what << ": " << static_cast<int>(row.controls[i].control);
    }
  }
}

// A box that already holds its text but reaches past its page (the copy buttons on a page a
// pixel shorter than the template's) moves back inside, onto the free rows above it.
TEST(FittedTemplate, KeepsAMeasuredBoxWithinItsPage) {
  const WindowTemplate layout = MainWindowTemplate("/tmp/");
  const WindowTemplate fitted = FittedTemplate(
      layout,
      [](const ControlTemplate& item) -> std::optional<TextNeed> {
        if (item.kind != ControlKind::Button) return std::nullopt;
        // A small need, so that no button has to grow and a changed box can only come from the
        // page's limits.
        return TextNeed{10, 10, A::Middle, A::Middle};
      },
      [](int /*page*/) {
        return Area{2, 24, 412, 308};
      });
  for (std::size_t i = 0; i < layout.controls.size(); ++i) {
    const ControlTemplate& before = layout.controls[i];
    Box expected = BoxOf(before);
    // Only the top of these two may differ: they are moved up with their size kept, not cut at the
    // page's edge.
    if (before.control == Control::一键复制 || before.control == Control::一键地址) {
      expected.top = 288;
    }
    EXPECT_EQ(BoxOf(fitted.controls[i]), expected) << before.name;
  }
}

}  // namespace
}  // namespace quorvane
