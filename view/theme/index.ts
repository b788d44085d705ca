export * from "./tokens";
export * from "./backgrounds";
export * from "./glyphs";
export * from "./dragRegions";
export { Glyph, AppMark } from "./Glyph";
export { ScreenHeading, RoundBadge } from "./ScreenHeading";
export { ModeBackdrop } from "./ModeBackdrop";
