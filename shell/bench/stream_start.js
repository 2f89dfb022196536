// Starts one generation from the generator page as a user would: the terms when asked, the start
// screen's description tab, a description, then "生成". Returns at once; the steps run on timers.
(() => {
  // A fresh profile first asks for the terms.
  const agree = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "同意并继续");
  if (agree) agree.click();
  const tab = [...document.querySelectorAll("[role=tab]")].find((t) => (t.textContent || "").includes("文字描述"));
  if (!tab) return "no description tab";
  for (const type of ["pointerdown", "mousedown", "pointerup", "mouseup", "click"])
    tab.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, button: 0 }));
  let tries = 0;
  const fill = () => {
    const area = document.querySelector("main textarea");
    if (!area) {
      if (++tries < 50) setTimeout(fill, 50);
      return;
    }
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(area, "A page for the benchmark");
    area.dispatchEvent(new Event("input", { bubbles: true }));
    setTimeout(() => {
      const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "生成");
      if (button) button.click();
    }, 100);
  };
  fill();
  return "started";
})();
