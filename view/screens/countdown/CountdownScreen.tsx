// Stand-in until the screen is built; replaced by its own module.
import type { CountdownScreenProps } from "../props";

export function CountdownScreen(_props: CountdownScreenProps) {
  return <p data-testid="screen-stand-in">CountdownScreen</p>;
}
