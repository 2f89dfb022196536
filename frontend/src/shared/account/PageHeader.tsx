import { useNavigate } from "react-router-dom";
import { PRODUCT_SHORT_NAME } from "@/shared/constants";
import { AccountStrip } from "./AccountStrip";
import { getPhone, isLoggedIn, useSessionVersion } from "./AuthSession";
import { paths } from "@/shared/paths";

/** The platform pages' top bar: the way home, the account strip and the account-centre button. */
export function PageHeader() {
  const navigate = useNavigate();
  // Follows logins and logouts made through its own strip at once.
  useSessionVersion();
  const phone = getPhone();
  const loggedIn = isLoggedIn();

  return (
    <header className="flex h-14 shrink-0 items-center justify-between border-b border-zinc-200 bg-white px-4 dark:border-zinc-800 dark:bg-zinc-900">
      <button
        type="button"
        title={`返回 ${PRODUCT_SHORT_NAME} 平台`}
        onClick={() => navigate(paths.home)}
        className="flex items-center gap-2"
      >
        <img src="/favicon/main.png" alt={PRODUCT_SHORT_NAME} className="h-7 w-7" />
        <span className="font-semibold text-zinc-900 dark:text-zinc-100">{PRODUCT_SHORT_NAME}</span>
        <span className="hidden text-xs text-zinc-500 sm:inline dark:text-zinc-400">管理</span>
      </button>
      <div className="flex items-center gap-3">
        <AccountStrip />
        {loggedIn && (
          <button
            type="button"
            title="个人中心"
            onClick={() => navigate(paths.profile)}
            className="flex h-9 min-w-9 items-center justify-center rounded-full bg-blue-600 px-1 text-xs font-medium text-white hover:bg-blue-700"
          >
            {phone ? phone.slice(-4) : "游"}
          </button>
        )}
      </div>
    </header>
  );
}
