// The program's own version, given by the build (see projectVersion.ts).

declare const __ONDARO_VERSION__: string;

export const OWN_VERSION: string = __ONDARO_VERSION__;
