#include "app/fitted_layout.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quorvane {
namespace {

// How far a box that grows by `extra` moves back so that its anchored side stays.
int ShiftFor(TextAnchor anchor, int extra) {
  switch (anchor) {
    case TextAnchor::Start:
      return 0;
    case TextAnchor::Middle:
      return extra / 2;
    case TextAnchor::End:
      return extra;
  }
  return 0;
}

bool Drawn(const ControlTemplate& item) {
  return item.kind != ControlKind::Timer;
}

bool Meet(int firstStart, int firstEnd, int secondStart, int secondEnd) {
  return firstStart < secondEnd && secondStart < firstEnd;
}

// A length within [low, high), placed as near to `start` as it can be; shortened to the whole
// of it where it is longer.
std::pair<int, int> Within(int start, int length, int low, int high) {
  const int kept = std::max(0, std::min(length, high - low));
  return {std::max(low, std::min(start, high - kept)), kept};
}

}  // namespace

ControlTemplate GrownBox(ControlTemplate box, const TextNeed& need) {
  const int extraWidth = std::max(0, need.width - box.width);
  const int extraHeight = std::max(0, need.height - box.height);
  box.left -= ShiftFor(need.across, extraWidth);
  box.top -= ShiftFor(need.down, extraHeight);
  box.width += extraWidth;
  box.height += extraHeight;
  return box;
}

WindowTemplate FittedTemplate(
    WindowTemplate layout,
    const std::function<std::optional<TextNeed>(const ControlTemplate&)>& need,
    const std::function<Area(int page)>& room) {
  std::vector<ControlTemplate>& controls = layout.controls;
  std::vector<std::optional<TextNeed>> needs;
  needs.reserve(controls.size());
  for (const ControlTemplate& item : controls) {
    needs.push_back(Drawn(item) ? need(item) : std::nullopt);
  }
  const auto neighbours = [](const ControlTemplate& a, const ControlTemplate& b) {
    return &a != &b && a.page == b.page && Drawn(a) && Drawn(b);
  };
  for (std::size_t i = 0; i < controls.size(); ++i) {
    ControlTemplate& item = controls[i];
    if (!needs[i]) {
      continue;
    }
    const ControlTemplate grown = GrownBox(item, *needs[i]);
    const int grownBottom = grown.top + grown.height;
    // A neighbour in the way that holds its own text with room to spare gives up that room,
    // so that this box can keep its place.
    for (std::size_t j = 0; j < controls.size(); ++j) {
      ControlTemplate& other = controls[j];
      if (!needs[j] || !neighbours(item, other) ||
          !Meet(grown.top, grownBottom, other.top, other.top + other.height)) {
        continue;
      }
      const int spare = other.width - needs[j]->width;
      if (other.left >= item.left + item.width) {
        const int yield = std::max(0, std::min(grown.left + grown.width - other.left, spare));
        other.left += yield;
        other.width -= yield;
      } else if (other.left + other.width <= item.left) {
        other.width -= std::max(0, std::min(other.left + other.width - grown.left, spare));
      }
    }
    // The free space beside the box where it was, along the rows its grown box covers...
    Area free = room(item.page);
    for (const ControlTemplate& other : controls) {
      if (!neighbours(item, other) ||
          !Meet(grown.top, grownBottom, other.top, other.top + other.height)) {
        continue;
      }
      if (other.left + other.width <= item.left) {
        free.left = std::max(free.left, other.left + other.width);
      } else if (other.left >= item.left + item.width) {
        free.right = std::min(free.right, other.left);
      }
    }
    const auto [left, width] = Within(grown.left, grown.width, free.left, free.right);
    // ...and above and below it, along the columns it now covers.
    for (const ControlTemplate& other : controls) {
      if (!neighbours(item, other) ||
          !Meet(left, left + width, other.left, other.left + other.width)) {
        continue;
      }
      if (other.top + other.height <= item.top) {
        free.top = std::max(free.top, other.top + other.height);
      } else if (other.top >= item.top + item.height) {
        free.bottom = std::min(free.bottom, other.top);
      }
    }
    const auto [top, height] = Within(grown.top, grown.height, free.top, free.bottom);
    item.left = left;
    item.width = width;
    item.top = top;
    item.height = height;
  }
  return layout;
}

}  // namespace quorvane
