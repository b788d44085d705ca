// The four tabs of the title bar; "ondaro" is the home tab.

export const TABS = ["ondaro", "archive", "stats", "settings"] as const;
export type Tab = (typeof TABS)[number];
export const HOME_TAB: Tab = "ondaro";
