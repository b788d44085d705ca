// Stand-in until the screen is built; replaced by its own module.
import type { StatsScreenProps } from "../props";

export function StatsScreen(_props: StatsScreenProps) {
  return <p data-testid="screen-stand-in">StatsScreen</p>;
}
