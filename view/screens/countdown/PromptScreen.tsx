// Stand-in until the screen is built; replaced by its own module.
import type { PromptScreenProps } from "../props";

export function PromptScreen(_props: PromptScreenProps) {
  return <p data-testid="screen-stand-in">PromptScreen</p>;
}
