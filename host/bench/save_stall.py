"""How long one save of a large document holds up each side of the real
program: the page's thread (the longest gap between turns of a probe that
runs in the page every few milliseconds during the save) and the host's main
loop (the longest round trip of a trivial command sent every few
milliseconds while the save is under way; the main loop answers it only
between its other work). Documents of 1,000 / 5,000 / 10,000 finished tasks,
each with a typical history.

The probes sleep between turns. A probe that ran back to back would keep
the page's thread busy all the time, and on a machine with few cores the
scheduler then takes turns away from it every few milliseconds while other
threads run: the gaps would show the scheduler's time slices (10-15 ms even
while the page waits for the host), not what the save holds up.

After each save the same probes run again for as long without one: what
the machine itself holds up over that time, the floor for the figures above.

The host's main-thread CPU time over both windows (the save and the quiet
one, round trips included) is shown too: on a busy machine the waits include
time spent waiting for a core.

Each save is made as the task store makes one: a new document with one task
replaced ("one task"), or with every task a new object ("every task"), which
sends every record, as the first save after a failed one does.

Usage: save_stall.py [--app build/host/ondaro] [--sizes 1000,5000,10000] [--saves 5] [--changes one,all]"""

import argparse
import json
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "integration"))
from desktop import TestDesktop, poll  # noqa: E402
from webdriver import WebDriverSession  # noqa: E402
from measure_startup import descendants, process_name  # noqa: E402
from bench_document import finished_events  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def thread_cpu_ms(pid):
    """CPU time used so far by the process's main thread."""
    with open(f"/proc/{pid}/task/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return 1000.0 * (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def find(session, name):
    return next(p for p in descendants(session.process.pid) if process_name(p) == name)


def make_task(i):
    t0 = 1_765_000_000_000 + i * 3_600_000
    events = finished_events(t0)
    return {"id": f"3f1c2a9e-7b44-4c1d-9a0e-{100000000000 + i}",
            "title": f"Write the quarterly report — section {i}", "categoryId": None,
            "firstStep": "Open the draft", "status": "completed", "initialDelayMinutes": 25, "createdAt": t0,
            "countdownStartedAt": t0, "scheduledStartAt": t0 + 1_500_000, "fiveMinWarningSent": True,
            "acceptedAt": t0 + 1_520_000, "acceptedEarly": False, "postponeCount": 0, "keepGoingCount": 1,
            "activeWorkMs": 1_380_000, "lastResumedAt": None, "completedAt": t0 + 3_000_000,
            "brainDump": ["call the bank", "buy stamps"], "events": events}


SAVE_ONCE = """
const done = arguments[arguments.length - 1];
(async () => {
  // A new document as the task store makes one: one task replaced, or (when
  // asked) every task a new object, so that every record is sent.
  const old = window.__benchDoc;
  const tasks = arguments[0] === 'all'
    ? old.tasks.map((t) => ({ ...t }))
    : old.tasks.slice();
  tasks[0] = { ...old.tasks[0], title: 'changed ' + Math.random() };
  const doc = { ...old, tasks };
  window.__benchDoc = doc;
  await new Promise((resolve) => setTimeout(resolve, 50));
  // The page thread's longest block: the longest gap between turns of a
  // probe that sleeps a millisecond (four, as timers nest) between turns.
  let last = performance.now(), pageBlock = 0, watching = true;
  const probe = () => {
    const now = performance.now();
    pageBlock = Math.max(pageBlock, now - last);
    last = now;
    if (watching) setTimeout(probe, 1);
  };
  setTimeout(probe, 1);
  // The main loop's longest wait: round trips every 4 ms until `finished`.
  const pings = async (finished) => {
    let longest = 0;
    while (!finished()) {
      const sent = performance.now();
      await window.ondaro.getDataPath();
      longest = Math.max(longest, performance.now() - sent);
      await new Promise((resolve) => setTimeout(resolve, 4));
    }
    return longest;
  };
  const started = performance.now();
  const saving = window.ondaro.saveData(doc);
  let finished = false, failure = null;
  saving.then(() => { finished = true; }, (e) => { finished = true; failure = String(e); });
  const longestPing = await pings(() => finished);
  const total = performance.now() - started;
  const saveBlock = pageBlock;
  // The same probes for as long again without a save: what the machine
  // itself holds up over that time.
  await new Promise((resolve) => setTimeout(resolve, 50));
  pageBlock = 0;
  const quietUntil = performance.now() + total;
  const quietPing = await pings(() => performance.now() >= quietUntil);
  const quietBlock = pageBlock;
  watching = false;
  return { pageBlock: saveBlock, longestPing, quietBlock, quietPing, total, failure };
})().then(done, (e) => done({ failure: String(e) }));
"""


def host_stages(log):
    """Medians of the host's own report (ONDARO_SAVE_TRACE): taking each save
    in (reading its text or applying its changes) and writing and syncing it."""
    taken, written = [], []
    try:
        with open(log, errors="replace") as f:
            for line in f:
                if line.startswith("ondaro-save: "):
                    what, ms = line.split()[1:3]
                    (written if what == "write" else taken).append(float(ms))
    except OSError:
        return "?"
    if not taken or not written:
        return "?"
    return f"{statistics.median(taken):.0f} / {statistics.median(written):.0f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", default=os.path.join(HERE, "..", "..", "build", "host", "ondaro"))
    parser.add_argument("--sizes", default="1000,5000,10000")
    parser.add_argument("--saves", type=int, default=5)
    parser.add_argument("--changes", default="one,all")
    options = parser.parse_args()
    app = os.path.abspath(options.app)

    print("| tasks | changed | file MB | page thread block (ms) | longest main-loop wait (ms) | the same as long again without a save (ms) "
          "| host main thread CPU, both windows (ms) | host: taken in / written and synced (ms) | save answered after (ms) |")
    print("|---|---|---|---|---|---|---|---|---|")
    for size, changes in ((int(s), c) for s in options.sizes.split(",") for c in options.changes.split(",")):
        desk = TestDesktop().start()
        desk.env["ONDARO_SAVE_TRACE"] = "1"
        try:
            folder = os.path.join(desk.appdata, "Ondaro")
            os.makedirs(folder)
            path = os.path.join(folder, "ondaro-data.json")
            doc = {"version": 1, "activeTaskId": None, "categories": [], "tasks": [make_task(i) for i in range(size)]}
            with open(path, "w") as f:
                json.dump(doc, f, ensure_ascii=False, indent=2)
            megabytes = os.path.getsize(path) / 1e6
            session = WebDriverSession(desk, app)
            try:
                poll(lambda: session.execute("return !!(window.ondaro && document.querySelector('nav, main, [role=tablist]'))"),
                     what="the page")
                time.sleep(2)
                host = find(session, "ondaro")
                session.execute_async("const done = arguments[arguments.length - 1];"
                                      "window.ondaro.loadData().then((d) => { window.__benchDoc = d; done(true); });",
                                      timeout=120)
                time.sleep(1)
                runs = []
                for _ in range(options.saves):
                    before = thread_cpu_ms(host)
                    result = session.execute_async(SAVE_ONCE, changes, timeout=120)
                    result["hostCpu"] = thread_cpu_ms(host) - before
                    if result.get("failure"):
                        raise AssertionError(result["failure"])
                    runs.append(result)
                    time.sleep(0.5)
                with open(path, encoding="utf-8") as f:
                    assert json.load(f)["tasks"][0]["title"].startswith("changed "), "the last save is on disk"
            finally:
                session.close()
            stages = host_stages(os.path.join(desk.root, "webdriver.log"))
        finally:
            desk.stop()
        med = lambda key: statistics.median(r[key] for r in runs)  # noqa: E731
        label = "one task" if changes == "one" else "every task"
        print(f"| {size:,} | {label} | {megabytes:.1f} | {med('pageBlock'):.0f} | {med('longestPing'):.0f} | "
              f"{med('quietBlock'):.0f} / {med('quietPing'):.0f} | {med('hostCpu'):.0f} | "
              f"{stages} | {med('total'):.0f} |",
              flush=True)


if __name__ == "__main__":
    main()
