import * as Tabs from "@radix-ui/react-tabs";
import { CircleHelp, FileText, Phone, ShieldCheck } from "lucide-react";
import { useState } from "react";
import { useSearchParams } from "react-router-dom";
import { PageHeader } from "@/shared/account";
import { DEFAULT_COPYRIGHT, FILING_NUMBER } from "@/shared/constants";
import { ContactCards } from "./ContactCards";
import { FaqAccordion } from "./FaqAccordion";
import { PRIVACY_POLICY, USER_AGREEMENT } from "./helpContent";
import { HELP_TABS, tabFromQuery, type HelpTab } from "./helpTabs";
import { LegalDocument } from "./LegalDocument";

const TAB_ICONS: Record<HelpTab, typeof CircleHelp> = {
  faq: CircleHelp,
  terms: FileText,
  privacy: ShieldCheck,
  contact: Phone,
};

/** FAQ, agreement, privacy policy and contact channels; static, nothing is fetched or stored. */
export default function HelpPage() {
  const [params] = useSearchParams();
  // Read once when the page opens; choosing a tab leaves the address as it was.
  const [tab, setTab] = useState<HelpTab>(() => tabFromQuery(params.get("tab")));
  const [openFaq, setOpenFaq] = useState<number | null>(0);

  return (
    <div className="flex h-full flex-col bg-zinc-50 dark:bg-zinc-950">
      <PageHeader />
      <main className="min-h-0 flex-1 overflow-y-auto">
        <h1 className="sr-only">帮助中心</h1>
        <Tabs.Root
          value={tab}
          onValueChange={(value) => setTab(value as HelpTab)}
          className="mx-auto max-w-3xl px-4 py-8"
        >
          <Tabs.List aria-label="帮助中心" className="flex flex-wrap gap-2">
            {HELP_TABS.map(({ key, label }) => {
              const Icon = TAB_ICONS[key];
              return (
                <Tabs.Trigger
                  key={key}
                  value={key}
                  className="flex items-center gap-1.5 rounded-full bg-white px-4 py-2 text-sm text-zinc-500 shadow-sm data-[state=active]:bg-violet-600 data-[state=active]:text-white dark:bg-zinc-900 dark:text-zinc-400 dark:data-[state=active]:bg-violet-600 dark:data-[state=active]:text-white"
                >
                  <Icon size={15} aria-hidden="true" />
                  {label}
                </Tabs.Trigger>
              );
            })}
          </Tabs.List>
          <div className="mt-4 rounded-2xl bg-white p-6 shadow-sm dark:bg-zinc-900">
            <Tabs.Content value="faq">
              <FaqAccordion open={openFaq} onOpen={setOpenFaq} />
            </Tabs.Content>
            <Tabs.Content value="terms">
              <LegalDocument text={USER_AGREEMENT} />
            </Tabs.Content>
            <Tabs.Content value="privacy">
              <LegalDocument text={PRIVACY_POLICY} />
            </Tabs.Content>
            <Tabs.Content value="contact">
              <ContactCards />
            </Tabs.Content>
          </div>
          <p className="mt-6 text-center text-xs text-zinc-500 dark:text-zinc-400">
            {DEFAULT_COPYRIGHT} · {FILING_NUMBER}
          </p>
        </Tabs.Root>
      </main>
    </div>
  );
}
