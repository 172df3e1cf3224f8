// A small X client for the tests: one top-level window that reports, one line each on
// stdout, when it is ready, gains or loses the focus and every key it receives:
//   ready <window id>
//   focus-in | focus-out
//   press <keysym name> <modifier state in hex> | release <keysym name> <state>
// Commands on stdin, one a line: "focus" takes the input focus, "quit" ends it.
// Usage: key_recorder_client <class name> [process id | none]
// The window names the given process id instead of its own, as the applications of one sandbox
// all name the sandbox's few ids; with "none" it names no process at all, as Tk, some Java and
// Wine windows do.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    const char *className = argc > 1 ? argv[1] : "KeyRecorder";
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, 300, 120, 0,
                                        BlackPixel(display, screen), WhitePixel(display, screen));
    XClassHint classHint;
    std::string instance = className;
    classHint.res_name = instance.data();
    classHint.res_class = const_cast<char *>(className);
    XSetClassHint(display, window, &classHint);
    XStoreName(display, window, className);
    XWMHints hints;
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    const bool namesProcess = argc <= 2 || std::strcmp(argv[2], "none") != 0;
    const unsigned long pid = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : static_cast<unsigned long>(getpid());
    if (namesProcess)
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
    XMapWindow(display, window);
    XFlush(display);

    std::string input;
    bool running = true;
    bool mapped = false;
    while (running) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            switch (event.type) {
            case MapNotify:
                mapped = true;
                std::printf("ready %lu\n", window);
                break;
            case FocusIn:
            case FocusOut:
                // Pointer-driven focus notices are no focus of this window.
                if (event.xfocus.detail != NotifyPointer && event.xfocus.mode == NotifyNormal)
                    std::printf(event.type == FocusIn ? "focus-in\n" : "focus-out\n");
                break;
            case KeyPress:
            case KeyRelease: {
                const KeySym keysym = XLookupKeysym(&event.xkey, 0);
                const char *name = XKeysymToString(keysym);
                std::printf("%s %s 0x%x\n", event.type == KeyPress ? "press" : "release", name ? name : "?",
                            event.xkey.state);
                break;
            }
            default:
                break;
            }
            std::fflush(stdout);
        }
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // A window manager that is still starting may drop the map request: ask again until
        // the window is mapped.
        const int ready = poll(fds, 2, mapped ? -1 : 500);
        if (ready < 0)
            break;
        if (ready == 0) {
            XMapWindow(display, window);
            XFlush(display);
            continue;
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                break;
            input.append(buffer, static_cast<size_t>(n));
            std::size_t end;
            while ((end = input.find('\n')) != std::string::npos) {
                const std::string command = input.substr(0, end);
                input.erase(0, end + 1);
                if (command == "focus") {
                    XSetInputFocus(display, window, RevertToParent, CurrentTime);
                    XFlush(display);
                } else if (command == "quit") {
                    running = false;
                }
            }
        }
    }
    XCloseDisplay(display);
    return 0;
}
