// Put into the generator page before a streaming run (the same in Chromium and in WebKit).
// Records long tasks (Chromium's longtask entries where they exist), gaps between animation
// frames longer than 50 ms (WebKit has no longtask entries; a blocked main thread shows there
// as a missing frame), and the wall-clock time of the first frame in which the preview shows the
// selected option's last code (the scenario's tail). Times are epoch ms (performance.timeOrigin + t).
(() => {
  const LONG = 50;
  const tails = [1, 2, 3, 4].map((n) => `<!-- end of option ${n} -->\n</body></html>`);
  const probe = { tasks: [], gaps: [], doneAt: null, hasLongTask: false, loads: { preview: 0, miniature: 0 } };
  const epoch = (t) => performance.timeOrigin + t;
  try {
    probe.hasLongTask = (PerformanceObserver.supportedEntryTypes || []).includes("longtask");
    if (probe.hasLongTask)
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) probe.tasks.push([epoch(e.startTime), e.duration]);
      }).observe({ type: "longtask" });
  } catch (e) {
    probe.hasLongTask = false;
  }
  // On screen means in the preview: the desktop preview frame holds the selected (first) option's
  // last code, either as the whole document it was given or, while the code streams in, written
  // into its streamed document (its writer reports how much it holds: the whole code's length is
  // `window.__streamExpectLength`, set before this runs). Pages without that frame fall back to the
  // page's text.
  let written = 0;
  window.addEventListener("message", (event) => {
    const frame = document.getElementById("preview-desktop");
    const data = event.data;
    if (frame && event.source === frame.contentWindow && data && data.__plm === 1 && data.type === "written")
      written = data.length;
  });
  const shown = () => {
    const frame = document.getElementById("preview-desktop");
    if (frame)
      return (frame.getAttribute("srcdoc") || "").includes(tails[0]) || written === window.__streamExpectLength;
    const text = document.body.textContent || "";
    return tails.every((tail) => text.includes(tail));
  };
  // Documents given to the frames: each is a load (parse, style, layout) in the frame's process.
  new MutationObserver((records) => {
    for (const r of records) {
      if (r.target.id === "preview-desktop") probe.loads.preview += 1;
      else if (r.target.title === "variant-preview") probe.loads.miniature += 1;
    }
  }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ["srcdoc"] });
  let last = performance.now();
  const frame = () => {
    const now = performance.now();
    if (now - last > LONG) probe.gaps.push([epoch(last), now - last]);
    last = now;
    if (probe.doneAt === null && shown()) probe.doneAt = epoch(now);
    if (probe.doneAt === null || epoch(now) < probe.doneAt + 500) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  window.__streamProbe = probe;
})();
