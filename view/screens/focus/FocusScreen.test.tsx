// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Task } from "../../../engine/document";
import { T0, docWith, fixtures, makeHarness, type Harness } from "../../../engine/store.testkit";
import { useTaskStore } from "../../store/useTaskStore";
import type { FocusScreenProps } from "../props";
import { trackInputsDuringTests, usingKeys, usingPointer } from "../../components/focusing.testkit";
import { FocusScreen } from "./FocusScreen";

const MIN = 60_000;

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function props(over: Partial<FocusScreenProps> = {}): FocusScreenProps {
  return {
    task: fixtures.active({ title: "Write the intro", lastResumedAt: T0, activeWorkMs: 0 }),
    category: null,
    now: T0,
    timerHidden: false,
    onToggleTimerHidden: vi.fn(),
    lastKeepGoingAt: null,
    pauseCheckInDue: false,
    onSnoozePause: vi.fn(),
    onReschedulePaused: vi.fn(),
    onAddBrainDump: vi.fn(),
    brainDumpOpenSignal: 0,
    onPause: vi.fn(),
    onResume: vi.fn(),
    onParkTask: vi.fn(() => "t1"),
    onKeepGoing: vi.fn(),
    onDismissTryFiveMin: vi.fn(),
    onComplete: vi.fn(),
    ...over,
  };
}

function renderFocus(over: Partial<FocusScreenProps> = {}) {
  let current = props(over);
  const view = render(<FocusScreen {...current} />);
  return {
    ...view,
    props: current,
    update(next: Partial<FocusScreenProps>) {
      current = { ...current, ...next };
      view.rerender(<FocusScreen {...current} />);
    },
  };
}

const paused = (over: Partial<Task> = {}) => fixtures.paused({ title: "Write the intro", activeWorkMs: 4 * MIN + 7000, ...over });
const heading = () => screen.getByRole("heading", { level: 1 }).textContent;
const field = (name: string) => screen.getByRole("textbox", { name }) as HTMLInputElement;
const thoughtForm = () => screen.queryByRole("form", { name: "Park a stray thought" });
const leaveOffForm = () => screen.queryByRole("form", { name: "Where did you leave off?" });

describe("FocusScreen clock and look", () => {
  it("rolls from 59:59 to 01:00:00, keeping the right-hand reels", () => {
    const { update, container } = renderFocus({ now: T0 + 59 * MIN + 59_000 });
    const timer = () => screen.getByRole("timer");
    expect(timer().getAttribute("aria-label")).toBe("59:59");
    const before = Array.from(timer().children);
    update({ now: T0 + 60 * MIN });
    expect(timer().getAttribute("aria-label")).toBe("01:00:00");
    const after = Array.from(timer().children);
    expect(after).toHaveLength(8);
    after.slice(3).forEach((cell, i) => expect(cell).toBe(before[i]));
    expect(container.querySelector(".focus-caption")!.textContent).toBe('Tap "Keep going" whenever you push forward');
  });

  it.each([
    { name: "paused", hidden: false, word: null },
    { name: "paused with the timer hidden", hidden: true, word: "Paused" },
  ])("$name: frozen dim clock, Paused heading, highlighted Resume card", ({ hidden, word }) => {
    const { container, update } = renderFocus({ task: paused(), now: T0, timerHidden: hidden });
    const section = container.firstChild as HTMLElement;
    expect(section.dataset.paused).toBe("true");
    expect(heading()).toBe("FocusPaused");
    const overlay = container.querySelector(".hidden-timer") as HTMLElement;
    expect(overlay.dataset.mode).toBe("paused");
    const clockLabel = () => container.querySelector(".focus-clock")!.getAttribute("aria-label");
    expect(clockLabel()).toBe("04:07");
    update({ now: T0 + 30 * MIN });
    expect(clockLabel()).toBe("04:07");
    const pauseCard = screen.getByRole("button", { name: /^Resume/ });
    expect(pauseCard.dataset.highlight).toBe("true");
    expect(container.querySelector(".focus-caption")!.textContent).toBe("Paused · Resume now or park for later");
    if (word) {
      const veil = container.querySelector(".hidden-timer-veil") as HTMLElement;
      expect(veil.querySelector(".veil-word")!.textContent).toBe(word);
      expect(veil.querySelector(".veil-horizon")!.childElementCount).toBe(0); // empty and still
    }
  });

  it("with the timer hidden reads Quietly and shows the momentum line below the veil", () => {
    const { container, update } = renderFocus({ timerHidden: true, now: T0 + 10_000 });
    expect(heading()).toBe("FocusQuietly");
    expect(container.querySelector(".focus-momentum-below")).toBeNull();
    update({ lastKeepGoingAt: T0 + 10_000 });
    expect(container.querySelector(".focus-momentum-below")!.textContent).toBe("Momentum logged — nice push.");
    update({ now: T0 + 12_500 });
    expect(container.querySelector(".focus-momentum-below")).toBeNull();
  });

  it.each([
    { name: "left-off note wins", over: { resumeNote: "Section 2", firstStep: "Open doc" }, text: "Left off: Section 2" },
    { name: "first step", over: { firstStep: "Open doc" }, text: "First step: Open doc" },
    { name: "nothing", over: {}, text: null },
  ])("context line: $name", ({ over, text }) => {
    const { container } = renderFocus({ task: fixtures.active({ lastResumedAt: T0, ...over }) });
    expect(container.querySelector(".focus-context")?.textContent ?? null).toBe(text);
  });

  it.each([
    { dump: undefined, link: "+ Park a thought · Press N" },
    { dump: ["a", "b", "c"], link: "+ Park a thought · 3 saved" },
  ])("thought link with $dump", ({ dump, link }) => {
    renderFocus({ task: fixtures.active({ lastResumedAt: T0, brainDump: dump }) });
    expect(screen.getByRole("button", { name: /Park a thought/ }).textContent).toBe(link);
  });

  it("Later and Keep going carry their hover tips; Complete task calls onComplete", () => {
    const { props } = renderFocus();
    expect(screen.getByRole("button", { name: /^Later/ }).getAttribute("title")).toBe(
      "Save your progress with an optional note and continue later",
    );
    expect(screen.getByRole("button", { name: /^Keep going/ }).getAttribute("title")).toBe("Log a moment when you push past resistance");
    fireEvent.click(screen.getByRole("button", { name: /Complete task/ }));
    expect(props.onComplete).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: /^Pause/ }));
    expect(props.onPause).toHaveBeenCalledTimes(1);
    expect(props.onResume).not.toHaveBeenCalled();
  });
});

describe("FocusScreen forms", () => {
  it("the open signal present at build opens nothing; each new value opens the thought form", () => {
    const { update } = renderFocus({ brainDumpOpenSignal: 4 });
    expect(thoughtForm()).toBeNull();
    update({ brainDumpOpenSignal: 5 });
    expect(thoughtForm()).not.toBeNull();
    expect(document.activeElement).toBe(field("Thought"));
    // The link is gone while a form is open.
    expect(screen.queryByRole("button", { name: /Park a thought/ })).toBeNull();
  });

  it("N while the leave-off form is open closes it; Later again shows the note typed before", () => {
    const { update } = renderFocus();
    fireEvent.click(screen.getByRole("button", { name: /^Later/ }));
    expect(document.activeElement).toBe(field("Leave-off note"));
    fireEvent.change(field("Leave-off note"), { target: { value: "Finished section 2" } });
    update({ brainDumpOpenSignal: 1 });
    expect(leaveOffForm()).toBeNull();
    expect(thoughtForm()).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /^Later/ }));
    expect(field("Leave-off note").value).toBe("Finished section 2");
    // Both forms can be open at once.
    expect(thoughtForm()).not.toBeNull();
  });

  it("Escape discards a typed thought but keeps a typed note", () => {
    const { update } = renderFocus({ task: fixtures.active({ lastResumedAt: T0, resumeNote: "old note" }) });
    update({ brainDumpOpenSignal: 1 });
    fireEvent.change(field("Thought"), { target: { value: "buy coffee" } });
    const escape = fireEvent.keyDown(field("Thought"), { key: "Escape" });
    expect(escape).toBe(false); // consumed by the field
    expect(thoughtForm()).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /Park a thought/ }));
    expect(field("Thought").value).toBe("");

    fireEvent.click(screen.getByRole("button", { name: /^Later/ }));
    expect(field("Leave-off note").value).toBe("old note");
    fireEvent.change(field("Leave-off note"), { target: { value: "new note" } });
    fireEvent.keyDown(field("Leave-off note"), { key: "Escape" });
    expect(leaveOffForm()).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /^Later/ }));
    expect(field("Leave-off note").value).toBe("new note");
  });

  it.each([
    { name: "a thought is parked as typed", typed: "  reply to Alex ", how: "enter", calls: [["  reply to Alex "]] },
    { name: "the Park button parks too", typed: "buy coffee", how: "button", calls: [["buy coffee"]] },
    { name: "a blank thought adds nothing", typed: "   ", how: "enter", calls: [] },
  ])("$name and the form closes", ({ typed, how, calls }) => {
    const { props } = renderFocus();
    fireEvent.click(screen.getByRole("button", { name: /Park a thought/ }));
    fireEvent.change(field("Thought"), { target: { value: typed } });
    if (how === "enter") fireEvent.submit(field("Thought"));
    else fireEvent.click(within(thoughtForm()!).getByRole("button", { name: "Park" }));
    expect(vi.mocked(props.onAddBrainDump).mock.calls).toEqual(calls);
    expect(thoughtForm()).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /Park a thought/ }));
    expect(field("Thought").value).toBe("");
  });

  it.each([
    { note: "Finished section 2, next up styling" },
    { note: "" },
  ])("Park in the leave-off form hands over the note '$note'", ({ note }) => {
    const { props } = renderFocus();
    fireEvent.click(screen.getByRole("button", { name: /^Later/ }));
    fireEvent.change(field("Leave-off note"), { target: { value: note } });
    fireEvent.click(within(leaveOffForm()!).getByRole("button", { name: "Park" }));
    expect(props.onParkTask).toHaveBeenCalledWith(note);
  });

  it.each(["Thought", "Leave-off note"])("the %s field takes at most 120 characters, pasted ones too", (name) => {
    const { update } = renderFocus();
    if (name === "Thought") update({ brainDumpOpenSignal: 1 });
    else fireEvent.click(screen.getByRole("button", { name: /^Later/ }));
    expect(field(name).maxLength).toBe(120);
    fireEvent.change(field(name), { target: { value: "x".repeat(300) } });
    expect(field(name).value).toBe("x".repeat(120));
  });

  it("the pause check-in card hides while either form is open and returns after", () => {
    const { props, update } = renderFocus({ task: paused(), pauseCheckInDue: true });
    const card = () => screen.queryByRole("group", { name: "Still taking a breather?" });
    expect(card()).not.toBeNull();
    update({ brainDumpOpenSignal: 1 });
    expect(card()).toBeNull();
    fireEvent.click(within(thoughtForm()!).getByRole("button", { name: "Cancel" }));
    expect(card()).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /^Later/ }));
    expect(card()).toBeNull();
    fireEvent.click(within(leaveOffForm()!).getByRole("button", { name: "Cancel" }));
    for (const [name, handler] of [
      ["Resume", props.onResume],
      ["+5m break", props.onSnoozePause],
      ["Reschedule", props.onReschedulePaused],
    ] as const) {
      fireEvent.click(within(card()!).getByRole("button", { name }));
      expect(handler).toHaveBeenCalledTimes(1);
    }
  });

  it.each([
    { name: "not due", task: paused(), due: false },
    { name: "due on a running task", task: fixtures.active({ lastResumedAt: T0 }), due: true },
  ])("no check-in card when $name", ({ task, due }) => {
    renderFocus({ task, pauseCheckInDue: due });
    expect(screen.queryByRole("group", { name: "Still taking a breather?" })).toBeNull();
  });

  it("the warm-up card calls keep going then dismiss, or dismiss then pause", () => {
    const order: string[] = [];
    const { container } = renderFocus({
      task: fixtures.active({ lastResumedAt: T0, tryFiveMinTargetMs: 5 * MIN, tryFiveMinReached: true }),
      onKeepGoing: () => order.push("keepGoing"),
      onDismissTryFiveMin: () => order.push("dismiss"),
      onPause: () => order.push("pause"),
    });
    const card = screen.getByRole("group", { name: "5 min done — you're in!" });
    expect(card.textContent).toContain("Keep rolling or take a quick breather?");
    fireEvent.click(within(card).getByRole("button", { name: "Keep going" }));
    fireEvent.click(within(card).getByRole("button", { name: "Pause" }));
    expect(order).toEqual(["keepGoing", "dismiss", "dismiss", "pause"]);
    expect(container.textContent).not.toContain("5m Warm-up");
  });
});

// The screen wired to a real task store, as the frame wires it.
function StoreFocus({ harness, signal = 0 }: { harness: Harness; signal?: number }) {
  const state = useTaskStore(harness.store);
  const a = state.actions;
  if (!state.activeTask) return <p>no current task</p>;
  return (
    <FocusScreen
      {...props()}
      task={state.activeTask}
      now={state.now}
      lastKeepGoingAt={state.lastKeepGoingAt}
      brainDumpOpenSignal={signal}
      onPause={a.pauseWork}
      onResume={a.resumeWork}
      onKeepGoing={a.keepGoing}
      onDismissTryFiveMin={a.dismissTryFiveMin}
      onAddBrainDump={a.addBrainDumpNote}
      onParkTask={a.parkActiveTask}
      onComplete={a.completeTask}
    />
  );
}

describe("FocusScreen keyboard focus", () => {
  trackInputsDuringTests();
  beforeEach(usingKeys);
  const link = () => screen.getByRole("button", { name: /Park a thought/ });
  const later = () => screen.getByRole("button", { name: /^Later/ });
  it.each([
    { how: "a parked thought (Enter)", open: link, form: "Thought", close: (f: HTMLElement) => fireEvent.submit(f.closest("form")!), back: link },
    { how: "Cancel on a thought", open: link, form: "Thought", close: () => fireEvent.click(within(thoughtForm()!).getByRole("button", { name: "Cancel" })), back: link },
    { how: "Escape in the thought field", open: link, form: "Thought", close: (f: HTMLElement) => fireEvent.keyDown(f, { key: "Escape" }), back: link },
    { how: "Cancel on the note", open: later, form: "Leave-off note", close: () => fireEvent.click(within(leaveOffForm()!).getByRole("button", { name: "Cancel" })), back: later },
    { how: "Escape in the note field", open: later, form: "Leave-off note", close: (f: HTMLElement) => fireEvent.keyDown(f, { key: "Escape" }), back: later },
  ])("after $how focus returns to what opened the form", ({ open, form, close, back }) => {
    renderFocus();
    open().focus();
    fireEvent.click(open());
    expect(document.activeElement).toBe(field(form));
    fireEvent.change(field(form), { target: { value: "Reply to Alex" } });
    close(field(form));
    expect(thoughtForm() ?? leaveOffForm()).toBeNull();
    expect(document.activeElement).toBe(back());
  });

  it.each([
    { name: "the check-in card's +5m break", over: { task: paused(), pauseCheckInDue: true }, button: "+5m break", after: { pauseCheckInDue: false }, focused: "Resume" },
    {
      name: "the warm-up card's Keep going",
      over: { task: fixtures.active({ lastResumedAt: T0, tryFiveMinTargetMs: 5 * MIN, tryFiveMinReached: true }) },
      button: "Keep going",
      after: { task: fixtures.active({ lastResumedAt: T0 }) },
      focused: "Pause",
    },
  ])("after $name focus rests on $focused", ({ over, button, after, focused }) => {
    const { update } = renderFocus(over);
    const card = screen.getAllByRole("group").find((g) => within(g).queryByRole("button", { name: button }))!;
    within(card).getByRole("button", { name: button }).focus();
    fireEvent.click(within(card).getByRole("button", { name: button }));
    update(after);
    expect(document.activeElement?.textContent?.startsWith(focused)).toBe(true);
    expect(document.activeElement?.classList.contains("focus-action")).toBe(true);
  });

  it("after a click on Cancel focus stays where the click left it", () => {
    renderFocus();
    fireEvent.click(link());
    usingPointer();
    fireEvent.click(within(thoughtForm()!).getByRole("button", { name: "Cancel" }));
    expect(thoughtForm()).toBeNull();
    expect(document.activeElement).toBe(document.body);
  });
});

describe("FocusScreen with the task store", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T0);
  });

  async function storeWith(task: Task) {
    const harness = await makeHarness({ load: docWith([task], task.id) });
    render(<StoreFocus harness={harness} />);
    return harness;
  }

  it("Keep going on a paused task resumes it, logs 1× and flashes until 2.5 s have passed on the store's clock", async () => {
    const harness = await storeWith(paused());
    fireEvent.click(screen.getByRole("button", { name: /^Keep going/ }));
    expect(harness.current()!.status).toBe("active");
    expect(screen.getByRole("button", { name: /^Keep going/ }).textContent).toBe("Keep goingLogged 1×");
    expect(screen.getByRole("button", { name: /^Pause/ })).toBeTruthy();
    const caption = () => document.querySelector(".focus-caption")!.textContent;
    expect(caption()).toBe("Momentum logged — nice push.");
    await act(async () => void vi.advanceTimersByTime(2000));
    expect(caption()).toBe("Momentum logged — nice push.");
    await act(async () => void vi.advanceTimersByTime(1000));
    expect(caption()).toBe('Tap "Keep going" whenever you push forward');
  });

  it("the warm-up card's Pause leaves the task paused with no warm-up left", async () => {
    const harness = await storeWith(fixtures.active({ lastResumedAt: T0 - 6 * MIN, tryFiveMinTargetMs: 5 * MIN, tryFiveMinReached: true }));
    fireEvent.click(within(screen.getByRole("group", { name: /5 min done/ })).getByRole("button", { name: "Pause" }));
    expect(harness.current()).toMatchObject({ status: "paused", tryFiveMinTargetMs: null, tryFiveMinReached: false });
    expect(screen.queryByRole("group", { name: /5 min done/ })).toBeNull();
    expect(document.body.textContent).not.toContain("Warm-up");
    expect(heading()).toBe("FocusPaused");
  });

  it("the warm-up card's Keep going leaves the task running, one more moment logged", async () => {
    const harness = await storeWith(
      fixtures.active({ lastResumedAt: T0 - 6 * MIN, keepGoingCount: 2, tryFiveMinTargetMs: 5 * MIN, tryFiveMinReached: true }),
    );
    fireEvent.click(within(screen.getByRole("group", { name: /5 min done/ })).getByRole("button", { name: "Keep going" }));
    expect(harness.current()).toMatchObject({ status: "active", keepGoingCount: 3, tryFiveMinTargetMs: null });
    expect(screen.queryByRole("group", { name: /5 min done/ })).toBeNull();
  });

  it("a pending warm-up reads 5m Warm-up until the store marks it reached, then offers the card", async () => {
    await storeWith(fixtures.active({ lastResumedAt: T0 - 4 * MIN - 58_000, tryFiveMinTargetMs: 5 * MIN, tryFiveMinReached: false }));
    expect(heading()).toBe("Focus5m Warm-up");
    expect(document.querySelector(".focus-caption")!.textContent).toBe("Just 5 minutes — no pressure");
    await act(async () => void vi.advanceTimersByTime(3000));
    expect(heading()).toBe("FocusNow");
    expect(screen.getByRole("group", { name: /5 min done/ })).toBeTruthy();
  });
});
