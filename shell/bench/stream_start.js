// Starts one generation from the generator page as a user would: a description, then "生成".
(() => {
  const area = document.querySelector("main textarea");
  if (!area) return "no description field";
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(area, "A page for the benchmark");
  area.dispatchEvent(new Event("input", { bubbles: true }));
  setTimeout(() => {
    const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "生成");
    if (button) button.click();
  }, 100);
  return "started";
})();
