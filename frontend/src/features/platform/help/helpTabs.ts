export type HelpTab = "faq" | "terms" | "privacy" | "contact";

export const HELP_TABS: ReadonlyArray<{ key: HelpTab; label: string }> = [
  { key: "faq", label: "帮助中心" },
  { key: "terms", label: "用户协议" },
  { key: "privacy", label: "隐私政策" },
  { key: "contact", label: "投诉与联系" },
];

/** The tab named by the address, compared exactly; anything else is the FAQ. */
export function tabFromQuery(value: string | null): HelpTab {
  return value === "terms" || value === "privacy" || value === "contact" ? value : "faq";
}
