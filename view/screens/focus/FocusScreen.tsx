// Stand-in until the screen is built; replaced by its own module.
import type { FocusScreenProps } from "../props";

export function FocusScreen(_props: FocusScreenProps) {
  return <p data-testid="screen-stand-in">FocusScreen</p>;
}
