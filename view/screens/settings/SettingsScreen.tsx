// Stand-in until the screen is built; replaced by its own module.
import type { SettingsScreenProps } from "../props";

export function SettingsScreen(_props: SettingsScreenProps) {
  return <p data-testid="screen-stand-in">SettingsScreen</p>;
}
