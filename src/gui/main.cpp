#include <cstdlib>

#include "gui/desktop_program.h"

// The resolving service's base address is a build setting. Only the build that the tests
// drive may take it from the environment instead, so that a test can point it at a stand-in
// service on a port of its choosing.
int main(int argc, char** argv) {
#ifdef PROGRAM_RESOLVER_BASE_VARIABLE
  if (const char* base = std::getenv(PROGRAM_RESOLVER_BASE_VARIABLE); base != nullptr) {
    return quorvane::RunDesktopProgram(argc, argv, base);
  }
#endif
  return quorvane::RunDesktopProgram(argc, argv, PROGRAM_RESOLVER_BASE);
}
