#pragma once

#include <functional>
#include <optional>

#include "app/window_template.h"

namespace quorvane {

// Where a control's text sits in its box along one direction; the box grows away from that
// side (around its middle for a centred text).
enum class TextAnchor { Start, Middle, End };

// The room a control's text needs, measured in the font the platform draws it with, with the
// control's own borders and margins added.
struct TextNeed {
  int width = 0;
  int height = 0;
  TextAnchor across = TextAnchor::Start;
  TextAnchor down = TextAnchor::Start;
};

// A rectangle in the coordinates of a page's controls (or the window's).
struct Area {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// `box` made at least as large as `need`, its text's anchored edge (or middle) kept in place.
[[nodiscard]] ControlTemplate GrownBox(ControlTemplate box, const TextNeed& need);

// The layout with every control that `need` measures grown to hold its text, in the order of
// the template. Where a grown box would cover a measured neighbour beside it that holds its own
// text with room to spare, the neighbour gives up that room by moving its near edge aside.
// Where it would still cover another control of its page, or reach past the page's `room`, it
// moves away as far as the free space allows, and is cut to the free space only where there is
// not enough of it. A box that already fits stays where it is unless
// it reaches past its page's room; a box `need` gives nothing for stays as it is.
[[nodiscard]] WindowTemplate FittedTemplate(
    WindowTemplate layout,
    const std::function<std::optional<TextNeed>(const ControlTemplate&)>& need,
    const std::function<Area(int page)>& room);

}  // namespace quorvane
