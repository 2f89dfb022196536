// Starts one generation from the generator page as a user would: the terms when asked, the start
// screen's description tab, a description, then "生成". Returns at once; the steps run on timers.
(() => {
  const button = (text) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
  const press = (el) => {
    for (const type of ["pointerdown", "mousedown", "pointerup", "mouseup", "click"])
      el.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, button: 0 }));
  };
  // Each step waits for what it needs, up to about 5 s.
  const when = (ready, then, tries = 100) => {
    const value = ready();
    if (value) then(value);
    else if (tries > 0) setTimeout(() => when(ready, then, tries - 1), 50);
  };
  const agree = button("同意并继续");
  if (agree) agree.click();
  when(
    () => !document.querySelector("[role=alertdialog], [role=dialog]") &&
      [...document.querySelectorAll("[role=tab]")].find((t) => (t.textContent || "").includes("文字描述")),
    (tab) => {
      press(tab);
      when(() => document.querySelector("main textarea"), (area) => {
        Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(area, "A page for the benchmark");
        area.dispatchEvent(new Event("input", { bubbles: true }));
        when(() => { const b = button("生成"); return b && !b.disabled && b; }, (b) => b.click());
      });
    },
  );
  return "started";
})();
