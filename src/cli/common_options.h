#pragma once

#include "fetch/proxy_setting.h"

namespace quorvane {

// Options every command takes.
struct CommonOptions {
  bool quiet = false;  // only errors are written
  ProxySetting proxy;
};

}  // namespace quorvane
