// Calendar days in local time. Day boundaries are the local midnights of the
// calendar, never fixed 24-hour steps: around a daylight-saving change a day
// lasts 23 or 25 hours.

/** The local midnight that began the day holding `instant`. */
export function startOfLocalDay(instant: number): number {
  const d = new Date(instant);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

/** The local midnight that began the calendar day `days` days before the one holding `instant`. */
export function startOfLocalDaysBefore(instant: number, days: number): number {
  const d = new Date(instant);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() - days).getTime();
}

/** The local midnight that begins the day after the one holding `instant`. */
export function startOfNextLocalDay(instant: number): number {
  return startOfLocalDaysBefore(instant, -1);
}
