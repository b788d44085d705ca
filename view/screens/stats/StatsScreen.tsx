import { useMemo } from "react";
import { shortDurationText } from "../../../engine/time";
import { ScreenHeading } from "../../theme";
import type { StatsScreenProps } from "../props";
import { useToday } from "../useToday";
import { barPercent, computeStatsFigures } from "./statsFigures";
import "./stats.css";

export type { StatsScreenProps } from "../props";

/** Read-only summary of focus time, starting habits and time per project. */
export function StatsScreen({ tasks, categories }: StatsScreenProps) {
  const today = useToday();
  const figures = useMemo(() => computeStatsFigures(tasks, categories, today), [tasks, categories, today]);

  return (
    <div className="stats-screen overflow-y-auto animate-view">
      <ScreenHeading className="stats-heading" first="Stats" second="Overview" />
      {figures.completedCount === 0 ? (
        <p className="stats-empty">Complete a task to see your stats</p>
      ) : (
        <div className="stats-cards">
          <section className="smoke-card stats-card stats-time-card" aria-label="Focus time">
            <Figure value={shortDurationText(figures.todayMs)} label="Today" className="stats-time-value" />
            <Figure value={shortDurationText(figures.sevenDaysMs)} label="7 days" className="stats-time-value" />
            <Figure value={shortDurationText(figures.allTimeMs)} label="All time" className="stats-time-value" />
          </section>
          <section className="smoke-card stats-card stats-habit-card" aria-label="Habits">
            <Figure
              value={figures.firstTryRate === null ? "—" : `${figures.firstTryRate}%`}
              label="1st-try start"
              className="stats-habit-value"
            />
            <Figure value={String(figures.keepGoingTotal)} label="Keep going" className="stats-habit-value" />
            <Figure value={figures.bestWindow} label="Best window" className="stats-window-value" tabular={false} />
          </section>
          <section className="smoke-card stats-projects" aria-labelledby="stats-projects-label">
            <h2 id="stats-projects-label" className="stats-projects-label">
              By project
            </h2>
            <ul className="stats-project-list">
              {figures.breakdown.map((entry) => (
                <li key={entry.key} className="stats-project" data-project-key={entry.key}>
                  <div className="stats-project-line">
                    <span className="stats-project-name">
                      <span className="stats-dot" style={{ backgroundColor: entry.color }} aria-hidden="true" />
                      <span className="stats-project-title">{entry.name}</span>
                    </span>
                    <span className="stats-project-figures tabular-nums">
                      {shortDurationText(entry.timeMs)} · {entry.count}
                    </span>
                  </div>
                  <div className="stats-track" aria-hidden="true">
                    <div className="stats-bar" style={{ width: `${barPercent(entry.timeMs, figures.largestProjectMs)}%` }} />
                  </div>
                </li>
              ))}
            </ul>
          </section>
        </div>
      )}
    </div>
  );
}

function Figure({ value, label, className, tabular = true }: { value: string; label: string; className: string; tabular?: boolean }) {
  return (
    <div className="stats-figure">
      <span className={tabular ? `${className} tabular-nums` : className}>{value}</span>
      <span className="stats-figure-label">{label}</span>
    </div>
  );
}
