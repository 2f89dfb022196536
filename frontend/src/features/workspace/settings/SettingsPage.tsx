import { PageHeader } from "@/shared/account";
import { useAppTheme } from "./appTheme";
import { SettingsPanel } from "./SettingsPanel";
import { useSettings } from "./usePersistedState";

/** "/settings": the settings over the page's own copies. It neither applies the theme nor loads design systems. */
export function SettingsPage() {
  const [settings, setSettings] = useSettings();
  const [appTheme, setAppTheme] = useAppTheme();
  return (
    <div className="flex h-screen flex-col bg-zinc-50 dark:bg-zinc-950">
      <PageHeader />
      <main className="min-h-0 flex-1 overflow-y-auto">
        <SettingsPanel
          settings={settings}
          setSettings={setSettings}
          appTheme={appTheme}
          setAppTheme={setAppTheme}
          titleLevel="h1"
        />
      </main>
    </div>
  );
}
