#!/usr/bin/python3
"""Build-time generator: turns shell/config/app.json and the raw window icon into C++.

usage: gen_config.py APP_JSON ICON_RGBA OUT_CPP
"""
import json
import sys


def fail(msg):
    sys.stderr.write("gen_config: %s\n" % msg)
    sys.exit(1)


def cstr(s):
    """A C++ UTF-8 string literal; octal escapes never run into the next character."""
    out = ['"']
    for b in s.encode("utf-8"):
        if 0x20 <= b < 0x7F and b not in (0x22, 0x5C, 0x3F):
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


def want(obj, key, kinds, where):
    if key not in obj:
        fail("%s: missing key %r" % (where, key))
    v = obj[key]
    if not isinstance(v, kinds) or (isinstance(v, bool) and kinds is not bool):
        fail("%s: %r has the wrong type" % (where, key))
    return v


def version(text, where):
    parts = text.split(".")
    if len(parts) != 3 or not all(p.isdigit() for p in parts):
        fail("%s: version %r is not MAJOR.MINOR.PATCH" % (where, text))
    return "orvane::Version{%s, %s, %s}" % tuple(str(int(p)) for p in parts)


def opt_num(v):
    return "std::nullopt" if v is None else repr(float(v))


def opt_str(v):
    return "std::nullopt" if v is None else "std::string(%s)" % cstr(v)


def opt_bool(v):
    return "std::nullopt" if v is None else ("true" if v else "false")


def b(v):
    return "true" if v else "false"


BOOL_KEYS = [
    ("create", "create"), ("center", "center"), ("resizable", "resizable"),
    ("maximizable", "maximizable"), ("minimizable", "minimizable"), ("closable", "closable"),
    ("decorations", "decorations"), ("shadow", "shadow"), ("visible", "visible"),
    ("focus", "focus"), ("focusable", "focusable"), ("fullscreen", "fullscreen"),
    ("maximized", "maximized"), ("transparent", "transparent"), ("alwaysOnTop", "always_on_top"),
    ("skipTaskbar", "skip_taskbar"), ("dragDropEnabled", "drag_drop_enabled"),
    ("zoomHotkeysEnabled", "zoom_hotkeys_enabled"), ("generalAutofillEnabled", "general_autofill_enabled"),
    ("incognito", "incognito"), ("useHttpsScheme", "use_https_scheme"),
]
OPT_NUM_KEYS = [("minWidth", "min_width"), ("minHeight", "min_height"), ("maxWidth", "max_width"),
                ("maxHeight", "max_height"), ("x", "x"), ("y", "y")]
OPT_STR_KEYS = [("userAgent", "user_agent"), ("additionalBrowserArgs", "additional_browser_args"),
                ("dataDirectory", "data_directory"), ("proxyUrl", "proxy_url"),
                ("backgroundColor", "background_color")]
KNOWN_WINDOW_KEYS = {k for k, _ in BOOL_KEYS + OPT_NUM_KEYS + OPT_STR_KEYS} | {
    "label", "url", "title", "width", "height", "theme", "devtools"}


def window(w, i):
    where = "window %d" % i
    unknown = set(w) - KNOWN_WINDOW_KEYS
    if unknown:
        fail("%s: unknown keys %s" % (where, sorted(unknown)))
    lines = ["    {", "        orvane::WindowConfig w;"]
    lines.append("        w.label = %s;" % cstr(want(w, "label", str, where)))
    lines.append("        w.url = %s;" % cstr(want(w, "url", str, where)))
    lines.append("        w.title = %s;" % cstr(want(w, "title", str, where)))
    for key in ("width", "height"):
        lines.append("        w.%s = %r;" % (key, float(want(w, key, (int, float), where))))
    for key, member in BOOL_KEYS:
        lines.append("        w.%s = %s;" % (member, b(want(w, key, bool, where))))
    for key, member in OPT_NUM_KEYS:
        v = w.get(key)
        if v is not None and (isinstance(v, bool) or not isinstance(v, (int, float))):
            fail("%s: %r must be a number or null" % (where, key))
        lines.append("        w.%s = %s;" % (member, opt_num(v)))
    for key, member in OPT_STR_KEYS:
        v = w.get(key)
        if v is not None and not isinstance(v, str):
            fail("%s: %r must be a string or null" % (where, key))
        lines.append("        w.%s = %s;" % (member, opt_str(v)))
    theme = w.get("theme")
    if theme not in (None, "light", "dark"):
        fail("%s: theme must be null, \"light\" or \"dark\"" % where)
    lines.append("        w.theme = %s;" % ("std::nullopt" if theme is None else
                                            "orvane::WindowTheme::" + theme.capitalize()))
    devtools = w.get("devtools")
    if devtools is not None and not isinstance(devtools, bool):
        fail("%s: devtools must be a flag or null" % where)
    lines.append("        w.devtools = %s;" % opt_bool(devtools))
    lines.append("        c.windows.push_back(std::move(w));")
    lines.append("    }")
    return "\n".join(lines)


def main():
    if len(sys.argv) != 4:
        fail(__doc__.strip())
    with open(sys.argv[1], encoding="utf-8") as f:
        cfg = json.load(f)
    with open(sys.argv[2], "rb") as f:
        icon = f.read()
    if len(icon) != 16 * 16 * 4:
        fail("the window icon must be 16x16 RGBA (1024 bytes), found %d bytes" % len(icon))

    app = want(cfg, "app", dict, "config")
    build = want(cfg, "build", dict, "config")
    pkg = want(cfg, "package", dict, "config")
    windows = want(app, "windows", list, "app")
    icons = want(want(cfg, "bundle", dict, "config"), "icon", list, "bundle")
    csp = want(app, "security", dict, "app").get("csp")

    out = ["// Generated by gen_config.py from shell/config/app.json. Do not edit.",
           "#include <optional>", "#include <string>", "#include <utility>", "",
           '#include "lib/Context.h"', "", "namespace orvane {", "",
           "AppConfig compiled_app_config() {", "    AppConfig c;"]
    out.append("    c.product_name = %s;" % cstr(want(cfg, "productName", str, "config")))
    out.append("    c.version = %s;" % version(want(cfg, "version", str, "config"), "config"))
    out.append("    c.identifier = %s;" % cstr(want(cfg, "identifier", str, "config")))
    out.append("    c.dev_url = %s;" % cstr(want(build, "devUrl", str, "build")))
    out.append("    c.frontend_dist = %s;" % cstr(want(build, "frontendDist", str, "build")))
    out.append("    c.csp = %s;" % opt_str(csp))
    out.append("    c.tray_icon = %s;" % opt_str(app.get("trayIcon")))
    out.append("    c.webview_runtime_dir = %s;" % opt_str(cfg.get("webviewRuntimeDir")))
    out.append("    c.plugin_settings = %s;" % b(cfg.get("plugins") is not None))
    out.append("    c.with_global_script = %s;" % b(want(app, "withGlobalScript", bool, "app")))
    out.append("    c.page_isolation = %s;" % b(want(app, "pageIsolation", bool, "app")))
    for i in icons:
        if not isinstance(i, str):
            fail("bundle icons must be strings")
        out.append("    c.bundle_icons.emplace_back(%s);" % cstr(i))
    for n, w in enumerate(windows):
        out.append(window(w, n))
    out += ["    return c;", "}", ""]

    out += ["PackageInfo compiled_package_info() {", "    PackageInfo p;"]
    out.append("    p.name = %s;" % cstr(want(pkg, "name", str, "package")))
    out.append("    p.version = %s;" % version(want(pkg, "version", str, "package"), "package"))
    out.append("    p.authors = %s;" % cstr(want(pkg, "authors", str, "package")))
    out.append("    p.description = %s;" % cstr(want(pkg, "description", str, "package")))
    out.append("    p.package_name = %s;" % cstr(want(pkg, "packageName", str, "package")))
    out += ["    return p;", "}", ""]

    out += ["namespace {", "// 16x16, RGBA, straight alpha, rows from the top.",
            "constexpr unsigned char kWindowIcon[1024] = {"]
    for row in range(16):
        chunk = icon[row * 64:(row + 1) * 64]
        out.append("    " + ",".join(str(x) for x in chunk) + ",")
    out += ["};", "}  // namespace", "",
            "Icon compiled_default_window_icon() {",
            "    return Icon{16, 16, std::vector<unsigned char>(std::begin(kWindowIcon), std::end(kWindowIcon))};",
            "}", "", "}  // namespace orvane", ""]

    text = "\n".join(out)
    with open(sys.argv[3] + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    import os
    os.replace(sys.argv[3] + ".tmp", sys.argv[3])


main()
