import { PageHeader } from "@/shared/account";
import { PlaceholderPage } from "@/shared/ui/PlaceholderPage";

export default function ProfilePage() {
  return (
    <div className="flex h-full flex-col">
      <PageHeader />
      <div className="min-h-0 flex-1">
        <PlaceholderPage title="个人中心" />
      </div>
    </div>
  );
}
