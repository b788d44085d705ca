import { useCallback, useEffect, useRef, useState } from "react";
import type { ShortcutChangeResult } from "../../bridge/types";
import { acceleratorFromKey, CAPTURE_HINT, endsCapture } from "./accelerator";

const REFUSED_WITHOUT_REASON = "Could not register shortcut.";

export interface ShortcutCapture {
  capturing: boolean;
  message: string | null;
  /** "Change" / "Cancel": clears the message and flips capturing. */
  toggle: () => void;
  /** "Reset" and "Disable": end any capture and send the accelerator; the answer is not shown. */
  send: (accelerator: string) => void;
}

/**
 * The quick-open shortcut capture. While capturing, a window listener in the
 * capture phase takes every key press before the frame's keys and any text
 * field see it.
 */
export function useShortcutCapture(
  onUpdateGlobalShortcut: (accelerator: string) => Promise<ShortcutChangeResult>,
): ShortcutCapture {
  const [capturing, setCapturing] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  // Each capture gets a number; answers for a capture that has since ended are dropped.
  const session = useRef(0);
  const update = useRef(onUpdateGlobalShortcut);
  update.current = onUpdateGlobalShortcut;

  const stop = useCallback(() => {
    session.current += 1;
    setCapturing(false);
    setMessage(null);
  }, []);

  const toggle = useCallback(() => {
    session.current += 1;
    setMessage(null);
    setCapturing((now) => !now);
  }, []);

  const send = useCallback(
    (accelerator: string) => {
      stop();
      update.current(accelerator).catch(() => undefined);
    },
    [stop],
  );

  useEffect(() => {
    if (!capturing) return undefined;
    const mine = session.current;
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (endsCapture(event)) {
        stop();
        return;
      }
      const accelerator = acceleratorFromKey(event);
      if (accelerator === null) {
        setMessage(CAPTURE_HINT);
        return;
      }
      // Not awaited: a second combination may be pressed before this answer comes.
      update.current(accelerator).then(
        (result) => {
          if (session.current !== mine) return;
          if (result.ok) stop();
          else setMessage(result.error || REFUSED_WITHOUT_REASON);
        },
        () => {
          if (session.current === mine) setMessage(REFUSED_WITHOUT_REASON);
        },
      );
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [capturing, stop]);

  // Leaving the screen ends the capture; late answers are ignored.
  useEffect(
    () => () => {
      session.current += 1;
    },
    [],
  );

  return { capturing, message, toggle, send };
}
