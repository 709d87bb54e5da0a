#pragma once

namespace quorvane {

// Options every command takes.
struct CommonOptions {
  bool quiet = false;  // only errors are written
};

}  // namespace quorvane
