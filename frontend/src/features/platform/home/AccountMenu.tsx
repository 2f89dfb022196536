import { ChevronDown, ChevronUp } from "lucide-react";
import { Fragment } from "react";

export type MenuAction = "profile" | "settings" | "help" | "login" | "logout";

interface AccountButtonProps {
  loggedIn: boolean;
  avatar: string;
  displayName: string;
  menuOpen: boolean;
  onToggle: () => void;
  onAction: (action: MenuAction) => void;
}

const LOGGED_IN_ITEMS: { action: MenuAction; label: string }[] = [
  { action: "profile", label: "个人中心" },
  { action: "settings", label: "设置" },
  { action: "help", label: "帮助中心" },
  { action: "logout", label: "退出登录" },
];

const LOGGED_OUT_ITEMS: { action: MenuAction; label: string }[] = [
  { action: "login", label: "登录" },
  { action: "settings", label: "设置" },
  { action: "help", label: "帮助中心" },
];

const itemClass = "block w-full px-4 py-2 text-left text-sm hover:bg-[#F4F4F0]";

/** The sidebar's foot: the account button and, above it, the account menu. */
export function AccountButton({
  loggedIn,
  avatar,
  displayName,
  menuOpen,
  onToggle,
  onAction,
}: AccountButtonProps) {
  const Chevron = menuOpen ? ChevronDown : ChevronUp;
  return (
    <div className="relative border-t border-[#E8E8E3] p-3">
      {menuOpen && (
        <div
          role="menu"
          aria-label="账户菜单"
          className="absolute bottom-full left-3 right-3 z-20 mb-2 overflow-hidden rounded-lg border border-[#E8E8E3] bg-white py-1 text-[#18181B] shadow-lg"
        >
          {(loggedIn ? LOGGED_IN_ITEMS : LOGGED_OUT_ITEMS).map(({ action, label }) => (
            <Fragment key={action}>
              {action === "logout" && <hr className="my-1 border-[#E8E8E3]" />}
              <button
                type="button"
                role="menuitem"
                className={action === "logout" ? `${itemClass} text-[#C9412F]` : itemClass}
                onClick={() => onAction(action)}
              >
                {label}
              </button>
            </Fragment>
          ))}
        </div>
      )}
      <button
        type="button"
        aria-expanded={menuOpen}
        aria-label={`账户 ${displayName}`}
        onClick={onToggle}
        className="flex w-full items-center gap-2 rounded-lg px-1 py-1 text-left hover:bg-[#F4F4F0]"
      >
        <span
          className={`flex h-[30px] w-[30px] shrink-0 items-center justify-center rounded-full text-xs font-medium text-white ${
            loggedIn ? "bg-[#5B3DF5]" : "bg-[#A1A1AA]"
          }`}
        >
          {avatar}
        </span>
        <span className="min-w-0 flex-1 truncate text-sm text-[#18181B]">{displayName}</span>
        <Chevron size={14} className="text-[#A1A1AA]" aria-hidden="true" />
      </button>
    </div>
  );
}
