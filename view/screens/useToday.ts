import { useEffect, useState } from "react";
import { startOfNextLocalDay } from "./calendarDays";

/**
 * An instant within the current local day, renewed just after each local
 * midnight, so day labels and daily figures move on while a screen stays open.
 */
export function useToday(): number {
  const [today, setToday] = useState(() => Date.now());
  useEffect(() => {
    const wait = Math.max(0, startOfNextLocalDay(today) - Date.now()) + 50;
    const timer = setTimeout(() => setToday(Date.now()), wait);
    return () => clearTimeout(timer);
  }, [today]);
  return today;
}
