import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { docWith, fixtures, makeHarness, T0, type Harness } from "./store.testkit";

beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
});
afterEach(() => {
  vi.useRealTimers();
});

/** What an action left behind: the document, the cues and the saves. */
function outcome(h: Harness) {
  return { doc: h.doc(), cues: [...h.cues], saves: h.savedDocs().length, now: h.state().now };
}

async function atPrompt() {
  const h = await makeHarness({ load: docWith([fixtures.prompt()], "t1") });
  h.reset();
  vi.advanceTimersByTime(1_500);
  return h;
}

describe("a button on the prompt's notification", () => {
  it.each([
    { id: "startNow:t1", button: (h: Harness) => h.actions.startNow(), status: "active" },
    { id: "postpone:t1", button: (h: Harness) => h.actions.postpone(), status: "countdown" },
  ])("$id does what the window's button does", async ({ id, button, status }) => {
    const load = () => makeHarness({ load: docWith([fixtures.prompt()], "t1") });
    const [fromNotification, fromWindow] = [await load(), await load()];
    fromNotification.reset();
    fromWindow.reset();
    vi.advanceTimersByTime(1_500);
    fromNotification.chooseAction(id);
    button(fromWindow);

    expect(fromNotification.current()?.status).toBe(status);
    expect(outcome(fromNotification)).toEqual(outcome(fromWindow));
  });

  it("does nothing once the task has moved on, or for another task", async () => {
    const h = await atPrompt();
    h.actions.startNow();
    h.reset();
    const started = h.doc();
    h.chooseAction("startNow:t1"); // the notification still on screen after starting in the window
    h.chooseAction("postpone:t1");
    expect(h.doc()).toBe(started);
    expect([h.cues, h.savedDocs()]).toEqual([[], []]);

    const other = await makeHarness({ load: docWith([fixtures.cancelled(), fixtures.prompt({ id: "t2" })], "t2") });
    other.reset();
    const before = other.doc();
    other.chooseAction("startNow:t1"); // raised for the cancelled task
    expect(other.doc()).toBe(before);
    expect(other.cues).toEqual([]);
  });

  it.each(["default", "resume:t1", "keepGoing:t1", "startNow", "nonsense"])(
    "leaves %s to others: the store changes nothing",
    async (id) => {
      const h = await atPrompt();
      const before = h.doc();
      h.chooseAction(id);
      expect(h.doc()).toBe(before);
      expect(h.cues).toEqual([]);
    },
  );

  it("stops listening when disposed", async () => {
    const h = await atPrompt();
    expect(h.actionListenerCount()).toBe(1);
    h.store.dispose();
    expect(h.actionListenerCount()).toBe(0);
  });
});
