// Stand-in until the screen is built; replaced by its own module.
import type { ComposeFlowProps } from "../props";

export function ComposeFlow(_props: ComposeFlowProps) {
  return <p data-testid="screen-stand-in">ComposeFlow</p>;
}
