// Runs in the page: what still moves, or would move on the next change.

function seconds(list: string): number {
  return Math.max(0, ...list.split(",").map((t) => (t.trim().endsWith("ms") ? parseFloat(t) / 1000 : parseFloat(t)) || 0));
}

function describe(el: Element | null): string {
  if (!el) return "(gone)";
  return `${el.tagName.toLowerCase()}${Array.from(el.classList, (c) => `.${c}`).join("")}`;
}

/**
 * Animations still running that last longer than a frame would notice (over
 * 1 ms; one the clock's last tick started ends within its frame), elements
 * whose transitions or animations would, and live markers stepped by script
 * (an opacity set on them).
 */
export function motionLeft(): string[] {
  const moving: string[] = [];
  for (const a of document.getAnimations()) {
    if (a.playState !== "running" || Number(a.effect?.getComputedTiming().activeDuration ?? 0) <= 1) continue;
    const name = "animationName" in a ? (a as CSSAnimation).animationName : "transitionProperty" in a ? (a as CSSTransition).transitionProperty : "script";
    moving.push(`running ${name} on ${describe((a.effect as KeyframeEffect | null)?.target ?? null)}`);
  }
  for (const el of document.querySelectorAll("*")) {
    const cs = getComputedStyle(el);
    if (seconds(cs.transitionDuration) > 0.001) moving.push(`transition of ${cs.transitionDuration} on ${describe(el)}`);
    if (cs.animationName !== "none" && seconds(cs.animationDuration) > 0.001) moving.push(`animation of ${cs.animationDuration} on ${describe(el)}`);
  }
  for (const dot of document.querySelectorAll<HTMLElement>(".title-live-dot")) {
    if (dot.style.opacity !== "") moving.push(`stepped breathing on ${describe(dot)}`);
  }
  return moving;
}

/** Which of the desktop's preferences the page sees. */
export function preferencesSeen() {
  return {
    moreContrast: matchMedia("(prefers-contrast: more)").matches,
    lessMotion: matchMedia("(prefers-reduced-motion: reduce)").matches,
  };
}
