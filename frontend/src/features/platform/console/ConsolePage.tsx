import { PlaceholderPage } from "@/shared/ui/PlaceholderPage";

export default function ConsolePage() {
  return <PlaceholderPage title="Orvane AI 运营台" />;
}
