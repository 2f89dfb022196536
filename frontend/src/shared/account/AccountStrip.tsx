import { useCallback, useEffect, useRef, useState } from "react";
import { clearSession, getPhone, getToken } from "./AuthSession";
import { LazyRechargeModal } from "./LazyRechargeModal";
import { LoginModal } from "./LoginModal";
import { freeGenerationsLeft, isTrue, pointsText } from "./accountFacts";
import { getUserStatus, type UserStatus } from "./platformApi";

export interface AccountStripProps {
  onLoginStateChange?: () => void;
}

const isUnauthorized = (error: unknown) => (error as { status?: unknown } | null)?.status === 401;

function freeLeft(status: UserStatus | null): number | null {
  if (!status || isTrue(status.is_vip)) return null;
  const left = freeGenerationsLeft(status.free_quota_total, status.free_used_total);
  return left !== null && left > 0 ? left : null;
}

/** Monthly-card badge, points, free generations left, recharge and logout, or the login button. */
export function AccountStrip({ onLoginStateChange }: AccountStripProps) {
  const [phone, setPhone] = useState<string | null>(() => getPhone());
  const [status, setStatus] = useState<UserStatus | null>(null);
  const [loginOpen, setLoginOpen] = useState(false);
  const [rechargeOpen, setRechargeOpen] = useState(false);
  // Answers that arrive after a newer refresh or a logout are dropped.
  const refreshSeq = useRef(0);

  const onLoginStateChangeRef = useRef(onLoginStateChange);
  useEffect(() => {
    onLoginStateChangeRef.current = onLoginStateChange;
  }, [onLoginStateChange]);

  const refresh = useCallback(async () => {
    const seq = ++refreshSeq.current;
    const token = getToken();
    if (!token) {
      setStatus(null);
      return;
    }
    let next: UserStatus | null = null;
    try {
      next = (await getUserStatus()) ?? null;
    } catch (error) {
      // A refused token (expired or revoked) ends the session; any other failure only hides the figures.
      if (isUnauthorized(error) && seq === refreshSeq.current && getToken() === token) {
        refreshSeq.current += 1;
        void clearSession();
        setPhone(null);
        setStatus(null);
        onLoginStateChangeRef.current?.();
        return;
      }
      next = null;
    }
    if (seq === refreshSeq.current) setStatus(next);
  }, []);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  function loggedIn(newPhone: string) {
    setPhone(newPhone);
    void refresh();
    onLoginStateChange?.();
  }

  function logOut() {
    refreshSeq.current += 1;
    void clearSession();
    setPhone(null);
    setStatus(null);
    onLoginStateChange?.();
  }

  const showAccount = phone !== null && getToken() !== null;
  const free = freeLeft(status);

  return (
    <div className="flex items-center gap-2 rounded-lg border border-zinc-200 bg-white px-2 py-1 text-sm text-zinc-700 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-200">
      {showAccount ? (
        <>
          {isTrue(status?.is_vip) && (
            <span className="rounded bg-amber-100 px-1.5 py-0.5 text-xs font-medium text-amber-700 dark:bg-amber-900/60 dark:text-amber-200">
              月卡会员
            </span>
          )}
          <span data-testid="account-balance">{pointsText(status?.balance)} 点</span>
          {free !== null && <span className="text-green-700 dark:text-green-400">免费剩 {free} 次</span>}
          <button
            type="button"
            onClick={() => setRechargeOpen(true)}
            className="rounded bg-blue-600 px-2 py-0.5 text-white hover:bg-blue-700"
          >
            充值
          </button>
          <button
            type="button"
            title={phone}
            onClick={logOut}
            className="rounded px-2 py-0.5 text-zinc-500 hover:text-zinc-800 dark:text-zinc-400 dark:hover:text-zinc-100"
          >
            退出
          </button>
        </>
      ) : (
        <button
          type="button"
          onClick={() => setLoginOpen(true)}
          className="rounded bg-blue-600 px-3 py-0.5 text-white hover:bg-blue-700"
        >
          登录
        </button>
      )}
      <LoginModal open={loginOpen} onClose={() => setLoginOpen(false)} onLoggedIn={loggedIn} />
      <LazyRechargeModal
        open={rechargeOpen}
        onClose={() => setRechargeOpen(false)}
        onSuccess={() => void refresh()}
      />
    </div>
  );
}
