"""Chinese text in the real program: a line of distinct characters must be drawn as distinct
glyphs. Without a CJK font every character becomes the same box, which the second run shows by
hiding such fonts from fontconfig."""
import subprocess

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

HIDE_CJK = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont>
    <pattern><patelt name="lang"><string>zh-cn</string></patelt></pattern>
    <!-- Covers Chinese without saying so; the interface's CJK-first stack reaches it. -->
    <pattern><patelt name="family"><string>Droid Sans Fallback</string></patelt></pattern>
  </rejectfont></selectfont>
</fontconfig>
"""


def glyph_cells(shell, env):
    """The line as drawn in the window: one grey-level bitmap per character."""
    session = shell.connect()
    session.execute_async(OVERLAY, LINE, CELL)
    width, height = CELL * (len(LINE) + 1), CELL
    shot = subprocess.run(["import", "-window", shell.window_id(), "png:-"], env=env, capture_output=True,
                          check=True).stdout

    def capture():
        grey = subprocess.run(["convert", "png:-", "-crop", f"{width}x{height}+0+0", "+repage", "-colorspace",
                               "Gray", "-depth", "8", "gray:-"], input=shot, capture_output=True, check=True).stdout
        return grey if len(grey) == width * height else None
    grey = wait_until(capture, 5, "the captured line")
    rows = [grey[y * width:(y + 1) * width] for y in range(height)]
    cells = [bytes(b"".join(row[x * CELL:(x + 1) * CELL] for row in rows)) for x in range(len(LINE) + 1)]
    marker, glyphs = cells[0], cells[1:]
    assert max(marker) < 40, "the capture is not where the page drew the line"
    return glyphs


def differ(a, b):
    return sum(abs(p - q) for p, q in zip(a, b)) / len(a) > 2


def inked(cell):
    return sum(p < 128 for p in cell) > 20


def test_chinese_line_renders_distinct_glyphs_and_boxes_without_the_font(shells, env, tmp_path):
    glyphs = glyph_cells(shells(), env)
    assert all(map(inked, glyphs)), "a character drew nothing"
    same = [(LINE[i], LINE[j]) for i in range(len(LINE)) for j in range(i) if not differ(glyphs[i], glyphs[j])]
    assert not same, f"characters drawn alike (boxes?): {same}"

    conf = tmp_path / "hide-cjk.conf"
    conf.write_text(HIDE_CJK)
    hidden_env = dict(env, FONTCONFIG_FILE=str(conf))
    boxes = glyph_cells(shells(environment=hidden_env), hidden_env)
    assert all(map(inked, boxes))
    assert not any(differ(boxes[0], box) for box in boxes[1:]), "without a CJK font the glyphs should be one box"
