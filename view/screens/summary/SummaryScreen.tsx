// Stand-in until the screen is built; replaced by its own module.
import type { SummaryScreenProps } from "../props";

export function SummaryScreen(_props: SummaryScreenProps) {
  return <p data-testid="screen-stand-in">SummaryScreen</p>;
}
