// x11-probe: the few X11 requests the end-to-end tests need that the
// command-line tools do not offer.
//   x11-probe watch TITLE SECONDS  print "ready", then wait for a window named
//                                  TITLE to be mapped, stop its process
//                                  (SIGSTOP, pid from _NET_WM_PID) and print
//                                  "WINDOW PID"
//   x11-probe geometry WINDOW      print "X Y WIDTH HEIGHT CLASS" (root coordinates)
//   x11-probe capture WINDOW FILE  write the window's pixels as RGB bytes, rows top first
//   x11-probe close WINDOW         ask the window to close, as a window manager's close
//                                  button does (WM_DELETE_WINDOW)
//   x11-probe expose WINDOW COUNT  send COUNT exposure events, as a desktop does while
//                                  other windows are dragged across it
// Exit status 0 on success, 1 on failure with one line on stderr.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "x11-probe: %s\n", what);
  return 1;
}

bool HasName(Display* display, Window window, const char* title) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return false;
  const bool same = std::strcmp(name, title) == 0;
  XFree(name);
  return same;
}

long ProcessOf(Display* display, Window window) {
  Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return 0;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    if (count == 1 && format == 32) pid = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return pid;
}

// Stopping the process the moment its window is mapped freezes it inside its
// start-up, so keys sent now arrive before its frame loop can run.
int Watch(Display* display, const char* title, double seconds) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify || !HasName(display, event.xmap.window, title)) continue;
      const long pid = ProcessOf(display, event.xmap.window);
      if (pid <= 0 || kill(static_cast<pid_t>(pid), SIGSTOP) != 0) {
        return Fail("mapped window has no process to stop");
      }
      std::printf("%lu %ld\n", event.xmap.window, pid);
      return 0;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Fail("no such window was mapped in time");
    poll(&connection, 1, static_cast<int>(left.count()));
  }
}

int Geometry(Display* display, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return Fail("no such window");
  int x, y;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  XClassHint hint{};
  std::string className = "-";
  if (XGetClassHint(display, window, &hint) != 0) {
    if (hint.res_class != nullptr) className = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  std::printf("%d %d %d %d %s\n", x, y, attributes.width, attributes.height, className.c_str());
  return 0;
}

// The channel of a pixel under a visual mask, as 8 bits.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / (mask == 0 ? 1 : mask));
}

int Capture(Display* display, Window window, const char* path) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return Fail("no such window");
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return Fail("window cannot be read (not viewable?)");
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<size_t>(image->width) * image->height * 3);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      rgb.push_back(Channel(pixel, image->red_mask));
      rgb.push_back(Channel(pixel, image->green_mask));
      rgb.push_back(Channel(pixel, image->blue_mask));
    }
  }
  XDestroyImage(image);
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return Fail("cannot write the capture");
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
  return std::fclose(file) == 0 && ok ? 0 : Fail("cannot write the capture");
}

int Close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (XSendEvent(display, window, False, NoEventMask, &event) == 0) return Fail("send failed");
  XSync(display, False);
  return 0;
}

int SendExposures(Display* display, Window window, long count) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return Fail("no such window");
  for (long i = 0; i < count; ++i) {
    XEvent event{};
    event.xexpose.type = Expose;
    event.xexpose.window = window;
    event.xexpose.width = attributes.width;
    event.xexpose.height = attributes.height;
    if (XSendEvent(display, window, False, ExposureMask, &event) == 0) return Fail("send failed");
  }
  XSync(display, False);
  return 0;
}

}  // namespace

// The X server resets when its last client leaves, and refuses connections
// while it does: a probe started just as a program ends tries again, for a
// few seconds at most.
Display* OpenDisplay() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    Display* display = XOpenDisplay(nullptr);
    if (display != nullptr || std::chrono::steady_clock::now() > deadline) return display;
    poll(nullptr, 0, 20);
  }
}

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: x11-probe watch|geometry|capture|close|expose ARGS");
  Display* display = OpenDisplay();
  if (display == nullptr) return Fail("cannot open the display");
  const std::string command = argv[1];
  const Window window = std::strtoul(argv[2], nullptr, 0);
  int status;
  if (command == "watch" && argc == 4) {
    status = Watch(display, argv[2], std::atof(argv[3]));
  } else if (command == "geometry" && argc == 3) {
    status = Geometry(display, window);
  } else if (command == "capture" && argc == 4) {
    status = Capture(display, window, argv[3]);
  } else if (command == "close" && argc == 3) {
    status = Close(display, window);
  } else if (command == "expose" && argc == 4) {
    status = SendExposures(display, window, std::atol(argv[3]));
  } else {
    status = Fail("bad arguments");
  }
  XCloseDisplay(display);
  return status;
}
