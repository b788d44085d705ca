// A stand-in for the desktop app's window.ondaro, so a plain browser shows
// the same screen as the app: loadData answers with the document the
// benchmark put in below, every other call answers at once and does
// nothing. It runs before the view's own script, which then finds a bridge
// and uses it as it would inside the app.
//
// It also tells the benchmark what the page shows: once the countdown
// screen shows the task with a clock that has moved, or when it gives up,
// whatever screen is there, it posts a report to /report?run=… and stops
// looking; after that, once more on every change of the page's size.
(() => {
  "use strict";
  const documentText = __DOCUMENT__;
  const answer = (value) => () => Promise.resolve(value);
  const bridge = {
    isDesktopShell: true,
    paintsDirectly: __PAINTS_DIRECTLY__,
    // No document: the load never ends, as a stuck host would leave it.
    loadData: () => (documentText === null ? new Promise(() => {}) : Promise.resolve(JSON.parse(documentText))),
    saveData: answer(null),
    getDataPath: answer("/bench/Ondaro/ondaro-data.json"),
    showNotification: answer(null),
    focusWindow: answer(null),
    updateTray: answer(null),
    setAlwaysOnTop: answer(null),
    onSystemResume(callback) {
      const listener = () => {
        if (document.visibilityState === "visible") callback();
      };
      document.addEventListener("visibilitychange", listener);
      return () => document.removeEventListener("visibilitychange", listener);
    },
    getGlobalShortcut: answer("Alt+Shift+R"),
    setGlobalShortcut: (accelerator) => Promise.resolve({ ok: true, accelerator }),
    getAutoStart: answer(false),
    setAutoStart: (enabled) => Promise.resolve(enabled),
    minimizeWindow: answer(null),
    hideToTray: answer(null),
    getDesktopFeatures: answer({ trayShown: true, keepAbove: true, bringForward: "focus", shortcut: { mechanism: "x11" } }),
    startDragging: answer(null),
    checkForUpdate: answer({ available: false, currentVersion: "0.1.0" }),
    installUpdate: answer(null),
    handOverTimetable: answer(null),
    takePageCarry: answer(null),
    pageReady: answer(null),
  };
  Object.defineProperty(window, "ondaro", { value: Object.freeze(bridge), enumerable: true });

  const run = __RUN__;
  if (!run) return;
  const wantedTitle = __TASK_TITLE__;
  const startedAt = Date.now();
  const clocks = [];
  const describe = () => {
    const screen = document.querySelector("section.countdown-screen");
    const clock = screen?.querySelector("[role=timer]")?.getAttribute("aria-label") ?? null;
    if (clock !== null && clocks[clocks.length - 1] !== clock) clocks.push(clock);
    const titleShown = !!screen && wantedTitle !== null && (screen.textContent ?? "").includes(wantedTitle);
    return {
      countdown: titleShown && clocks.length >= 2,
      clocks: clocks.slice(),
      titleShown,
      viewport: [window.innerWidth, window.innerHeight],
      sections: Array.from(document.querySelectorAll("section")).map((s) => s.className),
      text: (document.body.innerText ?? "").slice(0, 300),
    };
  };
  const post = (report) =>
    void fetch(`/report?run=${encodeURIComponent(run)}`, { method: "POST", body: JSON.stringify(report) });
  const timer = setInterval(() => {
    const report = describe();
    if (!report.countdown && Date.now() - startedAt < __GIVE_UP_MS__) return;
    clearInterval(timer);
    post(report);
    // The benchmark may size the window so the page has the app's size:
    // it then reads the page's size and screen again.
    window.addEventListener("resize", () => post(describe()));
  }, 250);
})();
