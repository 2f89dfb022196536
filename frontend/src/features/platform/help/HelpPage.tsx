import { PlaceholderPage } from "@/shared/ui/PlaceholderPage";

export default function HelpPage() {
  return <PlaceholderPage title="帮助中心" />;
}
