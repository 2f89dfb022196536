import { PlaceholderPage } from "@/shared/ui/PlaceholderPage";

export default function GeneratorPage() {
  return <PlaceholderPage title="Pictoloom" />;
}
