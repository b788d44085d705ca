// A page holding one delay ruler, for driving it with real pointer and wheel
// events in a browser. Every report and cue is recorded on `window.ruler`.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import type { CueName } from "../../../engine/cues";
import { DelayRuler } from "../../../view/components/DelayRuler";
import "../../../view/theme/theme.css";

interface RulerRecord {
  reports: number[];
  cues: CueName[];
  minutes: number;
}

const record: RulerRecord = { reports: [], cues: [], minutes: 45 };
(window as unknown as { ruler: RulerRecord }).ruler = record;

function Page() {
  const [minutes, setMinutes] = useState(record.minutes);
  return (
    <div style={{ width: 472, margin: "60px 24px" }}>
      <DelayRuler
        minutes={minutes}
        playCue={(cue) => record.cues.push(cue)}
        onChange={(n) => {
          record.reports.push(n);
          record.minutes = n;
          setMinutes(n);
        }}
      />
      <div style={{ height: 2000 }} data-testid="scroll-room" />
    </div>
  );
}

createRoot(document.getElementById("root")!).render(<Page />);
