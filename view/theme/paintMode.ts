// Whether the page is painted without a GPU. There every frame of a
// CSS transition is a repaint on the CPU, so motion made often (a clock's
// rolling digits) is stepped by script in a few frames instead.

import { createContext, useContext } from "react";

export const SteppedMotionContext = createContext(false);

export function useSteppedMotion(): boolean {
  return useContext(SteppedMotionContext);
}
