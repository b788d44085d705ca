import "./controls.css";

/** An on/off track with a sliding knob. Display only: the surrounding card is the button. */
export function ToggleSwitch({ on }: { on: boolean }) {
  return (
    <span className={on ? "toggle-switch toggle-switch-on" : "toggle-switch"} aria-hidden="true" data-on={on}>
      <span className="toggle-switch-knob" />
    </span>
  );
}
