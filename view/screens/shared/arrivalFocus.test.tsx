// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { trackInputsDuringTests, usingKeys, usingPointer } from "../../components/focusing.testkit";
import { T0, fixtures } from "../../../engine/store.testkit";
import { CountdownScreen } from "../countdown/CountdownScreen";
import { PromptScreen } from "../countdown/PromptScreen";
import { FocusScreen } from "../focus/FocusScreen";
import { SummaryScreen } from "../summary/SummaryScreen";

afterEach(cleanup);

trackInputsDuringTests();

const noop = () => undefined;

const SCREENS: { name: string; element: () => ReactElement; control: string }[] = [
  {
    name: "the countdown",
    element: () => (
      <CountdownScreen
        task={fixtures.countdown({ title: "Tidy" })}
        category={null}
        now={T0}
        timerHidden={false}
        onToggleTimerHidden={noop}
        onStartEarlyNow={noop}
        onCancel={noop}
      />
    ),
    control: "Start now",
  },
  {
    name: "the prompt",
    element: () => (
      <PromptScreen task={fixtures.prompt({ title: "Tidy" })} category={null} onStartNow={noop} onTryFiveMin={noop} onPostpone={noop} onCancel={noop} />
    ),
    control: "Start working",
  },
  {
    name: "the focus screen, active",
    element: () => <Focus paused={false} />,
    control: "Pause",
  },
  {
    name: "the focus screen, paused",
    element: () => <Focus paused />,
    control: "Resume",
  },
  {
    name: "the summary",
    element: () => <SummaryScreen task={fixtures.completed({ title: "Tidy" })} category={null} onStartThoughtAsTask={noop} onDone={noop} />,
    control: "Plan next task",
  },
];

function Focus({ paused }: { paused: boolean }) {
  return (
    <FocusScreen
      task={paused ? fixtures.paused({ title: "Tidy" }) : fixtures.active({ title: "Tidy", lastResumedAt: T0 })}
      category={null}
      now={T0}
      timerHidden={false}
      onToggleTimerHidden={noop}
      lastKeepGoingAt={null}
      pauseCheckInDue={false}
      onSnoozePause={noop}
      onReschedulePaused={noop}
      onAddBrainDump={noop}
      brainDumpOpenSignal={0}
      onPause={noop}
      onResume={noop}
      onParkTask={vi.fn(() => "t1")}
      onKeepGoing={noop}
      onDismissTryFiveMin={noop}
      onComplete={noop}
    />
  );
}

const control = (name: string) => screen.getAllByRole("button").find((b) => b.textContent?.startsWith(name));

describe("a screen that replaces another", () => {
  it.each(SCREENS)("$name, after a key, starts with focus on $control", ({ element, control: name }) => {
    usingKeys();
    render(element());
    expect(control(name)).toBeTruthy();
    expect(document.activeElement).toBe(control(name));
  });

  it.each(SCREENS)("$name, after a click, leaves focus where it was", ({ element, control: name }) => {
    usingPointer();
    render(element());
    expect(control(name)).toBeTruthy();
    expect(document.activeElement).toBe(document.body);
  });

  it.each(SCREENS)("$name leaves focus on the tab that brought it up", ({ element }) => {
    usingKeys();
    // A title-bar tab outside the screen, focused as after Tab and Enter on it.
    const tab = document.createElement("button");
    document.body.appendChild(tab);
    tab.focus();
    render(element());
    expect(document.activeElement).toBe(tab);
    tab.remove();
  });
});
