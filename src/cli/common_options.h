#pragma once

#include "fetch/proxy_setting.h"

namespace quorvane {

// How `download` and `get` retry transient failures: at most `retries` failures in a row with no
// new byte (0: none, the first failure ends the download); with retries on, a reply that brings
// no byte for `stallSeconds` (0: no limit) is abandoned and retried.
struct RetryOptions {
  int retries = 5;
  int stallSeconds = 30;
};

// Options every command takes.
struct CommonOptions {
  bool quiet = false;  // only errors are written
  ProxySetting proxy;
};

}  // namespace quorvane
