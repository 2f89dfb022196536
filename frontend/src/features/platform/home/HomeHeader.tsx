import { Search } from "lucide-react";
import { useEdit } from "./edit/EditContext";

interface HomeHeaderProps {
  query: string;
  onQuery: (query: string) => void;
  loggedIn: boolean;
  balance: string | null;
  avatar: string;
  onLogin: () => void;
  onRecharge: () => void;
  onToggleMenu: () => void;
}

/** Wordmark, search and the account corner. */
export function HomeHeader(props: HomeHeaderProps) {
  const { query, onQuery, loggedIn, balance, avatar, onLogin, onRecharge, onToggleMenu } = props;
  // In the console's canvas the console's own header is the page's banner: this one is a region.
  const { editMode } = useEdit();
  const Bar = editMode ? "section" : "header";
  return (
    <Bar
      aria-label={editMode ? "首页顶栏" : undefined}
      className="flex h-16 shrink-0 items-center justify-between gap-6 border-b border-[#E8E8E3] px-10"
    >
      <div className="flex shrink-0 items-center gap-3 whitespace-nowrap">
        <span className="h-2.5 w-2.5 rotate-45 bg-[#5B3DF5]" aria-hidden="true" />
        <span className="text-lg font-bold text-[#18181B]">
          Orvane<span className="text-[#5B3DF5]"> AI</span>
        </span>
        <span className="text-[10px] font-medium tracking-[0.25em] text-[#A1A1AA]">MANAGEMENT</span>
      </div>
      <label className="flex w-[280px] min-w-[120px] shrink items-center gap-2 rounded-lg border border-[#E8E8E3] bg-white px-3 py-1.5">
        <Search size={15} className="text-[#A1A1AA]" aria-hidden="true" />
        <input
          type="search"
          value={query}
          onChange={(event) => onQuery(event.target.value)}
          placeholder="搜索工具"
          aria-label="搜索工具"
          className="min-w-0 flex-1 bg-transparent text-sm text-[#18181B] outline-none placeholder:text-[#A1A1AA]"
        />
      </label>
      <div className="flex shrink-0 items-center gap-4 whitespace-nowrap text-sm text-[#18181B]">
        {loggedIn ? (
          <>
            <span>
              余额 <b>{balance ?? "—"}</b> 点
            </span>
            <button type="button" onClick={onRecharge} className="text-[#5B3DF5] hover:underline">
              充值
            </button>
          </>
        ) : (
          <button type="button" onClick={onLogin} className="text-[#5B3DF5] hover:underline">
            登录
          </button>
        )}
        <button
          type="button"
          title="账户"
          aria-label="账户"
          onClick={onToggleMenu}
          className={`flex h-[30px] w-[30px] items-center justify-center rounded-full text-xs font-medium text-white ${
            loggedIn ? "bg-[#5B3DF5]" : "bg-[#A1A1AA]"
          }`}
        >
          {avatar}
        </button>
      </div>
    </Bar>
  );
}
