/*
 * Starts a virtual X server as a child process, makes it the DISPLAY of this process, and looks at
 * or acts on its screen through short connections opened anew for each call. Those helpers take no
 * XServer: they reach whatever DISPLAY names, so the server object has to be started first and
 * outlive them. Child output goes to a file in a temporary folder, which is read back for the
 * display number, a failure text or a command's result before the folder is removed.
 */
#include "x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "support/whole_file.h"

namespace quorvane::test {
namespace {

// Xvfb writes the display number it chose, alone on a line, to the descriptor of -displayfd.
std::string DisplayNumber(const std::string& log) {
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // A warning line followed by "99" gives "99"; a line that mixes digits with other characters
    // is passed over.
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
      return line;
    }
  }
  return {};
}

// A connection to the X server of DISPLAY, closed when it goes; empty when none can be made.
using DisplayConnection = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

DisplayConnection OpenDisplay() {
  // XOpenDisplay(nullptr) reads DISPLAY, and unique_ptr does not call its deleter on a null
  // pointer.
  return {XOpenDisplay(nullptr), XCloseDisplay};
}

}  // namespace

XServer::XServer(int width, int height) : folder_(MakeTempFolder("quorvane-x")) {
  const std::string log = folder_ + "/xvfb.log";
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Descriptor 1 is stdout, so the number lands in the log that the loop below polls. Without
  // -noreset the server would reset whenever its last client left, which the short connections
  // here do repeatedly.
  xvfb_ = ChildProcess::Start(
      {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, log);
  if (xvfb_.pid() < 0) {
    failure_ = "Xvfb could not be run (is the xvfb package installed?)";
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string number = DisplayNumber(ReadWholeFile(log));
    if (!number.empty()) {
      display_ = ":" + number;
      setenv("DISPLAY", display_.c_str(), 1);
      return;
    }
    // A server that has already exited ends the wait at once instead of using up the 15 seconds.
    if (!xvfb_.Running()) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  failure_ = "Xvfb did not start: " + ReadWholeFile(log);
}

XServer::~XServer() {
  // The server has its log in the folder, so it stops before the folder goes. The error_code
  // overload reports a failed removal without throwing from the destructor.
  xvfb_.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string RunCommand(const std::vector<std::string>& argv, int* exitCode,
                       std::chrono::milliseconds limit) {
  const std::string folder = MakeTempFolder("quorvane-run");
  const std::string log = folder + "/out";
  ChildProcess child = ChildProcess::Start(argv, log);
  const int status = child.pid() < 0 ? -1 : child.Wait(limit);
  // Exit code 3 gives 3; a command that never started, or was ended by a signal, gives -1.
  if (exitCode != nullptr) {
    *exitCode = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  child.Stop();
  std::string output = ReadWholeFile(log);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return output;
}

std::vector<unsigned char> ScreenPixels(int x, int y, int width, int height) {
  std::vector<unsigned char> pixels;
  const DisplayConnection display = OpenDisplay();
  if (!display) {
    return pixels;
  }
  // The rectangle must lie within the root window: X answers a larger one with a BadMatch error,
  // not with a clipped image.
  XImage* image =
      XGetImage(display.get(), DefaultRootWindow(display.get()), x, y, static_cast<unsigned>(width),
                static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image != nullptr) {
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        // The virtual server's 24-bit visual keeps red, green and blue in that order.
        const unsigned long pixel = XGetPixel(image, column, row);
        // Pixel 0x336699 becomes the bytes 0x33, 0x66, 0x99.
        pixels.push_back(static_cast<unsigned char>((pixel >> 16) & 0xFF));
        pixels.push_back(static_cast<unsigned char>((pixel >> 8) & 0xFF));
        pixels.push_back(static_cast<unsigned char>(pixel & 0xFF));
      }
    }
    XDestroyImage(image);
  }
  return pixels;
}

bool SelectionOwned(const std::string& selection) {
  const DisplayConnection display = OpenDisplay();
  // With False the atom is created when the name is new, and a new atom has no owner, so an
  // unknown name gives false.
  return display && XGetSelectionOwner(display.get(), XInternAtom(display.get(), selection.c_str(),
                                                                  False)) != None;
}

bool RequestClose(const std::string& window) {
  const DisplayConnection display = OpenDisplay();
  if (!display) {
    return false;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  // Read as decimal: text that does not begin with a number makes std::stoul throw.
  event.xclient.window = std::stoul(window);
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] =
      static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With NoEventMask the event goes to the client that created the window. A true result means the
  // message was sent, not that the window has closed; closing the connection on return flushes it.
  return XSendEvent(display.get(), event.xclient.window, False, NoEventMask, &event) != 0;
}

}  // namespace quorvane::test
