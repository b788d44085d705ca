// Stand-in until the screen is built; replaced by its own module.
import type { ArchiveScreenProps } from "../props";

export function ArchiveScreen(_props: ArchiveScreenProps) {
  return <p data-testid="screen-stand-in">ArchiveScreen</p>;
}
