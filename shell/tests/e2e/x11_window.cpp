// Test tool: finds the program's top-level window on an X display and reads or acts on it the
// way a window manager would.
//   x11-window find <pid>            ids (decimal) of the mapped windows of that process
//   x11-window info <id>             one JSON line: title, size, minimum size, icon size
//   x11-window close <id>            sends WM_DELETE_WINDOW (the title bar's close button)
//   x11-window resize <id> <w> <h>   asks for a new size
//   x11-window stack                 "<id> <pid>" of each mapped top-level window, bottom to top
//   x11-window focus                 id of the top-level window that has the keyboard focus, or 0
//   x11-window cover                 maps a window over the whole screen with the focus, prints
//                                    its id, and keeps it until its standard input closes
//   x11-window time                  the X server's time now
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Opened once in main, used by every helper, and closed before main returns.
Display* g_display = nullptr;

// The length argument counts 32-bit units, so up to 4096 of them are read, of any type. Only 8-bit
// data is taken as text; a missing property or another format gives an empty string.
std::string utf8_property(Window w, const char* name) {
    Atom property = XInternAtom(g_display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(g_display, w, property, 0, 4096, False, AnyPropertyType, &type, &format, &count,
                           &rest, &data) == Success &&
        data) {
        if (format == 8)
            value.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return value;
}

std::string title_of(Window w) {
    // Prefers the UTF-8 EWMH title and falls back to WM_NAME when that is empty or absent.
    std::string title = utf8_property(w, "_NET_WM_NAME");
    return title.empty() ? utf8_property(w, "WM_NAME") : title;
}

// Gives -1 unless the property holds exactly one CARDINAL. Xlib returns 32-bit property data as an
// array of long, hence the cast.
long pid_of(Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(g_display, w, XInternAtom(g_display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &rest, &data) == Success &&
        data) {
        if (count == 1)
            pid = reinterpret_cast<long*>(data)[0];
        XFree(data);
    }
    return pid;
}

bool is_mapped(Window w) {
    XWindowAttributes attrs{};
    // Only IsViewable counts: a window mapped under an unmapped parent reports IsUnviewable and is
    // left out.
    return XGetWindowAttributes(g_display, w, &attrs) && attrs.map_state == IsViewable;
}

// Searches the whole tree depth first, parent before children, so windows of the process nested
// below top level are found too.
void collect(Window w, long pid, std::vector<Window>& out) {
    if (pid_of(w) == pid && is_mapped(w))
        out.push_back(w);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(g_display, w, &root, &parent, &children, &count) && children) {
        for (unsigned i = 0; i < count; ++i)
            collect(children[i], pid, out);
        XFree(children);
    }
}

// Escapes quotes and backslashes with a backslash, so a"b becomes "a\"b".
std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

int info(Window w) {
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(g_display, w, &attrs))
        return 1;
    XSizeHints hints{};
    long supplied = 0;
    int min_w = 0, min_h = 0;
    // The minimum size is reported as 0 by 0 unless the normal hints set PMinSize.
    if (XGetWMNormalHints(g_display, w, &hints, &supplied) && (hints.flags & PMinSize)) {
        min_w = hints.min_width;
        min_h = hints.min_height;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    long icon_w = 0, icon_h = 0;
    // Reads only the first two CARDINALs of _NET_WM_ICON, the width and height of its first image;
    // no pixels are fetched.
    if (XGetWindowProperty(g_display, w, XInternAtom(g_display, "_NET_WM_ICON", False), 0, 2, False,
                           XA_CARDINAL, &type, &format, &count, &rest, &data) == Success &&
        data) {
        if (count == 2) {
            icon_w = reinterpret_cast<long*>(data)[0];
            icon_h = reinterpret_cast<long*>(data)[1];
        }
        XFree(data);
    }
    // startup_id is the text of _NET_STARTUP_ID, or an empty string when it is absent.
    std::printf(
        "{\"title\": %s, \"width\": %d, \"height\": %d, \"min_width\": %d, \"min_height\": %d, "
        "\"icon_width\": %ld, \"icon_height\": %ld, \"startup_id\": %s}\n",
        json_string(title_of(w)).c_str(), attrs.width, attrs.height, min_w, min_h, icon_w, icon_h,
        json_string(utf8_property(w, "_NET_STARTUP_ID")).c_str());
    return 0;
}

// Builds the same WM_PROTOCOLS client message a window manager sends for the close button. XSync
// makes sure it reaches the server before the tool closes the connection.
int close_window(Window w) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(g_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(g_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(g_display, w, False, NoEventMask, &event);
    XSync(g_display, False);
    return 0;
}

// XQueryTree lists the root's children in stacking order, so the first entry is the bottom window.
std::vector<Window> top_levels() {
    std::vector<Window> out;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(g_display, DefaultRootWindow(g_display), &root, &parent, &children, &count) && children) {
        out.assign(children, children + count);  // bottom to top
        XFree(children);
    }
    return out;
}

// Prints one line per viewable top-level window; a window without _NET_WM_PID gets -1.
int stack() {
    for (Window w : top_levels())
        if (is_mapped(w))
            std::printf("%lu %ld\n", w, pid_of(w));
    return 0;
}

int focus() {
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(g_display, &focused, &revert);
    // The focus may sit on a window inside a top-level one.
    const Window root_window = DefaultRootWindow(g_display);
    // Climbs from the focused window until its parent is the root, so focus on a child window
    // reports that child's top-level window. None and PointerRoot have no tree to climb.
    while (focused != None && focused != PointerRoot && focused != root_window) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(g_display, focused, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == root_window)
            break;
        focused = parent;
    }
    // PointerRoot and the root window print 0; None is 0 already.
    std::printf("%lu\n", focused == PointerRoot || focused == root_window ? 0UL : focused);
    return 0;
}

// Covers the screen with a raised white window and takes the focus, so tests can check what
// happens when the program loses focus.
int cover() {
    const int screen = DefaultScreen(g_display);
    const Window w = XCreateSimpleWindow(
        g_display, DefaultRootWindow(g_display), 0, 0, static_cast<unsigned>(DisplayWidth(g_display, screen)),
        static_cast<unsigned>(DisplayHeight(g_display, screen)), 0, 0, WhitePixel(g_display, screen));
    XStoreName(g_display, w, "cover");
    XSelectInput(g_display, w, StructureNotifyMask);
    XMapRaised(g_display, w);
    // Waits for MapNotify, selected through StructureNotifyMask, because XSetInputFocus on a
    // window that is not yet viewable fails.
    for (XEvent event{}; XNextEvent(g_display, &event), event.type != MapNotify;) {
    }
    XSetInputFocus(g_display, w, RevertToParent, CurrentTime);
    XSync(g_display, False);
    std::printf("%lu\n", w);
    std::fflush(stdout);
    char byte = 0;
    // Blocks until standard input reaches end of file or fails. The window lasts as long as the
    // connection, which main closes after this returns.
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

// A property change on a window of our own comes back stamped with the server's time.
int server_time() {
    // A 1 by 1 window that is never mapped, used only to receive a PropertyNotify.
    const Window w = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(g_display, w, PropertyChangeMask);
    const Atom atom = XInternAtom(g_display, "ORVANE_E2E_TIME", False);
    // Appending zero bytes still counts as a property change, so the server sends a PropertyNotify
    // stamped with its current time.
    XChangeProperty(g_display, w, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event{};
    do
        XNextEvent(g_display, &event);
    while (event.type != PropertyNotify);
    std::printf("%lu\n", event.xproperty.time);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // These four commands take no argument; every other command needs at least an id or a pid.
    const bool alone =
        argc == 2 && (std::strcmp(argv[1], "stack") == 0 || std::strcmp(argv[1], "focus") == 0 ||
                      std::strcmp(argv[1], "cover") == 0 || std::strcmp(argv[1], "time") == 0);
    if (argc < 3 && !alone) {
        std::fprintf(stderr,
                     "usage: x11-window find <pid> | info|close <id> | resize <id> <w> <h> | stack | focus | "
                     "cover | time\n");
        return 2;
    }
    g_display = XOpenDisplay(nullptr);
    if (!g_display) {
        std::fprintf(stderr, "x11-window: cannot open the display\n");
        return 2;
    }
    const std::string command = argv[1];
    int rc = 2;
    if (command == "stack") {
        rc = stack();
    } else if (command == "focus") {
        rc = focus();
    } else if (command == "cover") {
        rc = cover();
    } else if (command == "time") {
        rc = server_time();
    } else if (command == "find") {
        std::vector<Window> found;
        // strtol turns a pid that is not a number into 0. The exit status is 1 when no window
        // matches.
        collect(DefaultRootWindow(g_display), std::strtol(argv[2], nullptr, 10), found);
        for (Window w : found)
            std::printf("%lu\n", w);
        rc = found.empty() ? 1 : 0;
    } else {
        // Ids are read as decimal, the form that find, stack and cover print.
        const Window w = std::strtoul(argv[2], nullptr, 10);
        if (command == "info")
            rc = info(w);
        else if (command == "close")
            rc = close_window(w);
        else if (command == "resize" && argc == 5) {
            XResizeWindow(g_display, w, static_cast<unsigned>(std::atoi(argv[3])),
                          static_cast<unsigned>(std::atoi(argv[4])));
            XSync(g_display, False);
            rc = 0;
        }
    }
    XCloseDisplay(g_display);
    return rc;
}
