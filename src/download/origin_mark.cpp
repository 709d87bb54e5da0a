#include "download/origin_mark.h"

#include <sys/xattr.h>

#include <string>

namespace quorvane {

namespace {

// The attribute names of the freedesktop.org convention that file managers show.
void SetAttribute(const LocalPath& path, TargetLinks links, const char* name,
                  const std::string& value) {
  if (value.empty()) {
    return;
  }
  // A link's own attributes, not its target's, when links are refused: the system refuses user
  // attributes on links, so nothing is marked through one.
  const auto set = links == TargetLinks::kRefuse ? ::lsetxattr : ::setxattr;
  static_cast<void>(set(path.utf8.c_str(), name, value.data(), value.size(), 0));
}

}  // namespace

void MarkOrigin(const LocalPath& path, TargetLinks links, const OriginUrls& urls) {
  SetAttribute(path, links, "user.xdg.origin.url", urls.host);
  SetAttribute(path, links, "user.xdg.referrer.url", urls.referrer);
}

}  // namespace quorvane
