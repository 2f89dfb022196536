"""Chinese text in the real program: a line of distinct characters must be drawn as distinct
glyphs. Without a CJK font every character becomes the same box, which the second run shows by
hiding such fonts from fontconfig."""
import subprocess
from xml.sax.saxutils import escape

from conftest import wait_until

LINE = "管理设置登录方案生成图片"
CELL = 80
# A solid square before the characters, so a shifted capture cannot pass unnoticed.
OVERLAY = """
const line = arguments[0], cell = arguments[1], done = arguments[arguments.length - 1];
const box = document.createElement("div");
box.style.cssText = "position:fixed;inset:0;z-index:2147483647;background:#fff;color:#000;" +
  "display:flex;align-items:flex-start;font-size:" + (cell * 0.7) + "px";
const marker = document.createElement("div");
marker.style.cssText = `width:${cell}px;height:${cell}px;background:#000;flex:none`;
box.append(marker);
for (const ch of line) {
  const span = document.createElement("div");
  span.textContent = ch;
  span.style.cssText = `width:${cell}px;height:${cell}px;line-height:${cell}px;text-align:center;flex:none`;
  box.append(span);
}
document.body.append(box);
requestAnimationFrame(() => requestAnimationFrame(() => done(getComputedStyle(box).fontFamily)));
"""


def covering_fonts(env):
    """Every font file fontconfig says covers one of the line's characters, whatever its language tags."""
    files = set()
    for ch in LINE:
        out = subprocess.run(["fc-list", "--format", "%{file}\\n", f":charset={ord(ch):x}"], env=env,
                             capture_output=True, text=True, check=True).stdout
        files.update(line for line in out.splitlines() if line)
    return sorted(files)


def hiding_config(files):
    """A fontconfig file that loads the system's configuration and then rejects `files`."""
    globs = "".join(f"<glob>{escape(path)}</glob>" for path in files)
    return ('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
            '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n'
            f"  <selectfont><rejectfont>{globs}</rejectfont></selectfont>\n</fontconfig>\n")


def glyph_cells(shell, env):
    """The line as drawn in the window: one grey-level bitmap per character."""
    session = shell.connect()
    session.execute_async(OVERLAY, LINE, CELL)
    width, height = CELL * (len(LINE) + 1), CELL

    def cells_of(grey):
        rows = [grey[y * width:(y + 1) * width] for y in range(height)]
        return [bytes(b"".join(row[x * CELL:(x + 1) * CELL] for row in rows)) for x in range(len(LINE) + 1)]

    def capture():
        """The line's strip of the window as it is on the screen now; on a busy machine the page's
        last frame can reach the screen after the page has drawn it."""
        shot = subprocess.run(["import", "-window", shell.window_id(), "png:-"], env=env, capture_output=True,
                              check=True).stdout
        grey = subprocess.run(["convert", "png:-", "-crop", f"{width}x{height}+0+0", "+repage", "-colorspace",
                               "Gray", "-depth", "8", "gray:-"], input=shot, capture_output=True, check=True).stdout
        return grey if len(grey) == width * height else None
    seen = []

    def drawn():
        seen[:] = [capture()]
        return seen[0] is not None and max(cells_of(seen[0])[0]) < 40
    try:
        wait_until(drawn, 5, "the line on the screen")
    except AssertionError:
        assert seen[0] is not None, "the captured line"
        raise AssertionError("the capture is not where the page drew the line")
    return cells_of(seen[0])[1:]


def differ(a, b):
    return sum(abs(p - q) for p, q in zip(a, b)) / len(a) > 2


def inked(cell):
    return sum(p < 128 for p in cell) > 20


def test_chinese_line_renders_distinct_glyphs_and_boxes_without_the_font(shells, env, tmp_path):
    first = shells()
    glyphs = glyph_cells(first, env)
    assert all(map(inked, glyphs)), "a character drew nothing"
    same = [(LINE[i], LINE[j]) for i in range(len(LINE)) for j in range(i) if not differ(glyphs[i], glyphs[j])]
    assert not same, f"characters drawn alike (boxes?): {same}"

    hidden = covering_fonts(env)
    assert hidden, "fontconfig names no font for the characters that were just drawn"
    conf = tmp_path / "hide-cjk.conf"
    conf.write_text(hiding_config(hidden))
    hidden_env = dict(env, FONTCONFIG_FILE=str(conf))
    assert covering_fonts(hidden_env) == [], "fonts that cover the characters are still visible"
    # One program per profile: the second run starts once the first has ended.
    first.close_window()
    assert first.wait() == 0
    boxes = glyph_cells(shells(environment=hidden_env), hidden_env)
    assert all(map(inked, boxes))
    assert not any(differ(boxes[0], box) for box in boxes[1:]), "without a CJK font the glyphs should be one box"
