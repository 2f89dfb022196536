import { PlaceholderPage } from "@/shared/ui/PlaceholderPage";

export default function SettingsPage() {
  return <PlaceholderPage title="设置" />;
}
