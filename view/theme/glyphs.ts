// Path data of the line icons (24-unit grid) and the filled application mark
// (100-unit grid).

export interface GlyphSpec {
  strokeWidth: number;
  paths: readonly string[];
  /** Size in pixels the glyph is usually drawn at. */
  size: number;
}

export const GLYPHS = {
  arrowRight: { strokeWidth: 2.8, paths: ["M5 12h13", "M13 6l6 6-6 6"], size: 16 },
  arrowLeft: { strokeWidth: 2.8, paths: ["M19 12H6", "M11 6l-6 6 6 6"], size: 14 },
  cross: { strokeWidth: 2.8, paths: ["M7 7l10 10", "M17 7L7 17"], size: 14 },
  check: { strokeWidth: 2.8, paths: ["M5 13l4.5 4.5L19 7.5"], size: 16 },
  runAgain: { strokeWidth: 1.7, paths: ["M3 12a9 9 0 1 0 3-6.7L3 8", "M3 3v5h5"], size: 14 },
  edit: {
    strokeWidth: 1.7,
    paths: [
      "M12 20h9",
      "M16.376 3.622a1 1 0 0 1 3.002 3.002L7.368 18.635a2 2 0 0 1-.855.506l-2.872.838a.5.5 0 0 1-.62-.62l.838-2.872a2 2 0 0 1 .506-.854z",
    ],
    size: 14,
  },
  delete: {
    strokeWidth: 1.7,
    paths: ["M3 6h18", "M19 6v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V6", "M8 6V4a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2"],
    size: 14,
  },
} as const satisfies Record<string, GlyphSpec>;

export type GlyphName = keyof typeof GLYPHS;
export const GLYPH_NAMES = Object.keys(GLYPHS) as GlyphName[];

/** The three filled shapes of the application mark: upper band, right arc, lower stem. */
export const APP_MARK_PATHS = [
  "M12 36C41 36 51 10 88 10V31C57 31 47 57 12 57V36Z",
  "M88 40V61C71 61 62 71 62 90H41C41 60 59 40 88 40Z",
  "M15.5 66C24.5 65.5 32.5 63.5 39.5 60C35 69 32.5 79 32 90H12C12.3 81 13.5 73 15.5 66Z",
] as const;
