#pragma once

#include "net/proxy_setting.h"

namespace quorvane {

// Options every command takes.
struct CommonOptions {
  bool quiet = false;  // only errors are written
  ProxySetting proxy;
};

}  // namespace quorvane
