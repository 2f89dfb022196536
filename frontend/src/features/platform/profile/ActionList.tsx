import {
  ChevronRight,
  FileDown,
  FileText,
  Receipt,
  ShieldAlert,
  Smartphone,
  type LucideIcon,
} from "lucide-react";

export interface ProfileActionHandlers {
  invoice: () => void;
  phone: () => void;
  exportData: () => void;
  legal: () => void;
  deactivate: () => void;
}

export const PROFILE_ACTIONS: ReadonlyArray<{
  id: keyof ProfileActionHandlers;
  label: string;
  description: string;
  icon: LucideIcon;
  danger?: boolean;
}> = [
  { id: "invoice", label: "发票申请", description: "开具电子普通发票（维墨网络）", icon: Receipt },
  { id: "phone", label: "换绑手机号", description: "需通过新手机号短信验证", icon: Smartphone },
  { id: "exportData", label: "数据导出", description: "导出你的账户与消费数据（JSON）", icon: FileDown },
  {
    id: "legal",
    label: "用户协议与隐私政策",
    description: "查看服务条款、隐私政策与退款规则",
    icon: FileText,
  },
  {
    id: "deactivate",
    label: "账号注销",
    description: "注销后账户数据将被删除或匿名化",
    icon: ShieldAlert,
    danger: true,
  },
];

export function ActionList({ on }: { on: ProfileActionHandlers }) {
  return (
    <nav
      aria-label="账号操作"
      className="overflow-hidden rounded-xl border border-zinc-200 bg-white dark:border-zinc-800 dark:bg-zinc-900"
    >
      {PROFILE_ACTIONS.map(({ id, label, description, icon: Icon, danger }) => (
        <button
          key={id}
          type="button"
          onClick={on[id]}
          className={`flex w-full items-center gap-3 border-b border-zinc-100 px-5 py-3 text-left last:border-b-0 hover:bg-zinc-50 dark:border-zinc-800 dark:hover:bg-zinc-800 ${
            danger ? "text-red-600" : "text-zinc-900 dark:text-zinc-100"
          }`}
        >
          <Icon size={18} aria-hidden className={danger ? "" : "text-zinc-500"} />
          <span className="flex-1">
            <span className="block text-sm font-medium">{label}</span>
            <span className="block text-xs text-zinc-500">{description}</span>
          </span>
          <ChevronRight size={16} aria-hidden className="text-zinc-400" />
        </button>
      ))}
    </nav>
  );
}
