import { Crown } from "lucide-react";
import { freeGenerationsLeft, isTrue, pointsText, type UserProfile } from "@/shared/account";
import { avatarLetters, dateOf, maskPhone } from "./profileFormat";

interface AccountCardProps {
  phone: string | null;
  profile: UserProfile | null;
}

/** The logged-in account: who, since when, and what is left to spend. */
export function AccountCard({ phone, profile }: AccountCardProps) {
  const free = profile ? freeGenerationsLeft(profile.free_quota_total, profile.free_used_total) : null;
  const member = isTrue(profile?.is_vip);
  const tiles: Array<[string, string | number, string]> = [
    ["账户余额", pointsText(profile?.balance), "点"],
    ["免费生成", free ?? "—", "次"],
    ["月卡", member ? "生效中" : "未开通", ""],
    ["点数有效期", dateOf(profile?.credits_expires_at), ""],
  ];
  return (
    <section
      aria-label="账户"
      className="rounded-xl border border-zinc-200 bg-white p-5 dark:border-zinc-800 dark:bg-zinc-900"
    >
      <div className="flex items-center gap-4">
        <div
          aria-hidden
          className="flex h-14 w-14 shrink-0 items-center justify-center rounded-full bg-violet-600 text-lg font-semibold text-white"
        >
          {avatarLetters(phone)}
        </div>
        <div className="min-w-0">
          <div className="flex flex-wrap items-center gap-2">
            <span className="text-lg font-semibold text-zinc-900 dark:text-zinc-100">
              {maskPhone(phone ?? "")}
            </span>
            {member && (
              <span className="inline-flex items-center gap-1 rounded-full bg-amber-100 px-2 py-0.5 text-xs text-amber-700">
                <Crown size={12} aria-hidden />
                月卡会员
              </span>
            )}
            {isTrue(profile?.wechat_bound) && (
              <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs text-green-700">微信已绑定</span>
            )}
          </div>
          <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">
            注册时间：{dateOf(profile?.created_at)} · 会员有效期：{dateOf(profile?.vip_expires_at)}
          </p>
        </div>
      </div>
      <dl className="mt-5 grid grid-cols-2 gap-3 sm:grid-cols-4">
        {tiles.map(([label, value, unit]) => (
          <div key={label} className="rounded-lg bg-zinc-50 p-3 dark:bg-zinc-800">
            <dt className="text-xs text-zinc-500 dark:text-zinc-400">{label}</dt>
            <dd className="mt-1 text-lg font-semibold text-zinc-900 dark:text-zinc-100">
              {value}
              {unit && (
                <span className="ml-1 text-xs font-normal text-zinc-500 dark:text-zinc-400">{unit}</span>
              )}
            </dd>
          </div>
        ))}
      </dl>
    </section>
  );
}
