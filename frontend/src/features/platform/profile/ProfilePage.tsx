import { User } from "lucide-react";
import { useNavigate } from "react-router-dom";
import { PageHeader } from "@/shared/account";
import { paths } from "@/shared/paths";
import { AccountCard } from "./AccountCard";
import { ActionList } from "./ActionList";
import { BillsCard, InvoiceCard } from "./BillsCard";
import { MessageBanner } from "./MessageBanner";
import { DeactivateDialog, InvoiceDialog, PhoneDialog } from "./ProfileDialogs";
import { useProfilePage } from "./useProfilePage";

/** The account centre: the account, its bills and invoices, and the account actions. */
export default function ProfilePage() {
  const state = useProfilePage();
  const navigate = useNavigate();

  return (
    <div className="flex h-full flex-col bg-zinc-50 dark:bg-zinc-950">
      <PageHeader />
      <main className="min-h-0 flex-1 overflow-y-auto">
        {state.loggedIn ? (
          <div className="mx-auto flex max-w-3xl flex-col gap-4 p-6">
            <h1 className="sr-only">个人中心</h1>
            <MessageBanner message={state.message} onDismiss={state.dismissMessage} />
            <AccountCard phone={state.phone} profile={state.profile} />
            <BillsCard bills={state.bills} />
            <InvoiceCard invoices={state.invoices} />
            <ActionList
              on={{
                invoice: () => state.openDialog("invoice"),
                phone: () => state.openDialog("phone"),
                exportData: () => void state.exportData(),
                legal: () => navigate(paths.help),
                deactivate: state.openDeactivation,
              }}
            />
            <InvoiceDialog state={state} />
            <PhoneDialog state={state} />
            <DeactivateDialog state={state} />
          </div>
        ) : (
          <LoggedOut />
        )}
      </main>
    </div>
  );
}

function LoggedOut() {
  return (
    <div className="flex h-full items-center justify-center p-6">
      <div className="flex flex-col items-center gap-2 rounded-xl border border-zinc-200 bg-white px-10 py-8 text-center dark:border-zinc-800 dark:bg-zinc-900">
        <User size={40} aria-hidden className="text-zinc-400" />
        <h1 className="font-semibold text-zinc-900 dark:text-zinc-100">尚未登录</h1>
        <p className="text-sm text-zinc-500">登录后查看账号资产、账单与发票</p>
        <p className="text-xs text-zinc-500 dark:text-zinc-400">请点击右上角「登录」</p>
      </div>
    </div>
  );
}
