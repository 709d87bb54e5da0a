#include <windows.h>

#include <atomic>

#include "cli/interrupt.h"

namespace quorvane {

namespace {

std::atomic<bool> interruptRequested = false;

// Runs on a thread of the system's. The first Ctrl-C is ours; a second one is left to the
// system's own handler, which ends the program: a user who presses it again does not want to
// wait.
BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  return interruptRequested.exchange(true) ? FALSE : TRUE;
}

}  // namespace

void CatchInterrupt() {
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

bool InterruptRequested() {
  return interruptRequested.load();
}

}  // namespace quorvane
