// The seven mode backgrounds that paint the whole window. Each is a stack of
// layers, top first: a glow, a haze (none for "paused") and a vertical sky.

export const BACKGROUND_MODES = ["prepare", "run", "focus", "calm", "stats", "settings", "paused"] as const;
export type BackgroundMode = (typeof BACKGROUND_MODES)[number];

export const BACKGROUND_TRANSITION_MS = 700;

interface RadialLayer {
  /** Ellipse width and height, percent of the window. */
  size: [number, number];
  /** Centre, percent from the left and from the top. */
  at: [number, number];
  stops: ReadonlyArray<readonly [string, number]>;
}

interface ModeBackgroundSpec {
  glow: RadialLayer;
  haze: RadialLayer | null;
  sky: ReadonlyArray<readonly [string, number]>;
}

const T = "transparent";

export const MODE_BACKGROUNDS: Readonly<Record<BackgroundMode, ModeBackgroundSpec>> = {
  prepare: {
    glow: { size: [125, 75], at: [55, 78], stops: [["rgba(255, 206, 48, 0.92)", 0], ["rgba(235, 138, 34, 0.65)", 38], [T, 72]] },
    haze: { size: [110, 65], at: [25, 42], stops: [["rgba(76, 62, 168, 0.72)", 0], [T, 70]] },
    sky: [["#06060A", 0], ["#0A0914", 22], ["#241D52", 46], ["#A86B22", 82], ["#D4792C", 100]],
  },
  run: {
    glow: { size: [120, 75], at: [50, 82], stops: [["rgba(255, 118, 66, 0.92)", 0], ["rgba(234, 58, 122, 0.72)", 42], [T, 74]] },
    haze: { size: [105, 65], at: [25, 40], stops: [["rgba(88, 64, 196, 0.75)", 0], [T, 70]] },
    sky: [["#06060A", 0], ["#0C0918", 22], ["#31206B", 48], ["#C43B6E", 80], ["#E86A42", 100]],
  },
  focus: {
    glow: { size: [120, 75], at: [65, 84], stops: [["rgba(168, 240, 128, 0.8)", 0], ["rgba(62, 186, 232, 0.72)", 42], [T, 74]] },
    haze: { size: [110, 65], at: [25, 42], stops: [["rgba(68, 72, 196, 0.78)", 0], [T, 70]] },
    sky: [["#06060A", 0], ["#090A16", 22], ["#232A78", 48], ["#2E88C7", 80], ["#76D6B4", 100]],
  },
  calm: {
    glow: { size: [120, 75], at: [50, 78], stops: [["rgba(214, 224, 62, 0.78)", 0], ["rgba(46, 178, 134, 0.7)", 44], [T, 75]] },
    haze: { size: [100, 60], at: [30, 42], stops: [["rgba(24, 108, 78, 0.72)", 0], [T, 70]] },
    sky: [["#06060A", 0], ["#07120E", 22], ["#134836", 48], ["#2EA67D", 80], ["#52CFA0", 100]],
  },
  stats: {
    glow: { size: [120, 75], at: [60, 82], stops: [["rgba(102, 212, 255, 0.78)", 0], ["rgba(44, 118, 224, 0.68)", 44], [T, 74]] },
    haze: { size: [105, 65], at: [25, 42], stops: [["rgba(36, 56, 152, 0.76)", 0], [T, 70]] },
    sky: [["#06060A", 0], ["#070B16", 22], ["#15285A", 48], ["#2068B8", 80], ["#4FB6E8", 100]],
  },
  settings: {
    glow: { size: [120, 75], at: [55, 82], stops: [["rgba(196, 132, 184, 0.62)", 0], ["rgba(114, 72, 146, 0.58)", 44], [T, 74]] },
    haze: { size: [105, 65], at: [25, 42], stops: [["rgba(74, 48, 108, 0.68)", 0], [T, 70]] },
    sky: [["#06060A", 0], ["#0D0914", 24], ["#2B1D42", 52], ["#5F3D73", 82], ["#8C638F", 100]],
  },
  paused: {
    glow: { size: [110, 70], at: [50, 80], stops: [["rgba(110, 126, 168, 0.45)", 0], [T, 72]] },
    haze: null,
    sky: [["#06060A", 0], ["#0B0D14", 35], ["#1A2030", 78], ["#252D40", 100]],
  },
};

function stopList(stops: ReadonlyArray<readonly [string, number]>): string {
  return stops.map(([colour, at]) => `${colour} ${at}%`).join(", ");
}

function radial({ size, at, stops }: RadialLayer): string {
  return `radial-gradient(${size[0]}% ${size[1]}% at ${at[0]}% ${at[1]}%, ${stopList(stops)})`;
}

/** The CSS `background-image` value of a mode: glow over haze over sky. */
export function modeBackgroundImage(mode: BackgroundMode): string {
  const look = MODE_BACKGROUNDS[mode];
  const layers = [radial(look.glow)];
  if (look.haze) layers.push(radial(look.haze));
  layers.push(`linear-gradient(to bottom, ${stopList(look.sky)})`);
  return layers.join(", ");
}
