import { PlaceholderPage } from "@/shared/ui/PlaceholderPage";

export default function ProfilePage() {
  return <PlaceholderPage title="个人中心" />;
}
