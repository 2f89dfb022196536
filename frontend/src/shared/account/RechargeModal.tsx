import QRCode from "qrcode";
import { useEffect, useRef, useState } from "react";
import { useSessionVersion } from "./AuthSession";
import { DialogFrame } from "./DialogFrame";
import {
  createPayOrder,
  getPayOrder,
  getPricing,
  type PayChannel,
  type Pricing,
  type PricingPackage,
} from "./platformApi";
import { formatYuan } from "./formatYuan";
import { pointsText, readPoints, readWhole } from "./accountFacts";
import { isPlainObject } from "@/shared/lib/guards";
import { messageOf } from "@/shared/lib/messageOf";

export const ORDER_POLL_MS = 3000;
/** The QR picture's pixel size; it is drawn at 176 × 176. */
export const QR_IMAGE_SIZE = 300;
const QR_DRAWN_SIZE = 176;
/** Order statuses after which the order can never be paid: watching it any longer is pointless. */
export const DEAD_ORDER_STATUSES: ReadonlySet<string> = new Set(["failed", "closed"]);

export const PACKAGE_LABELS: Record<string, { title: string; subtitle: string; tag?: string }> = {
  vip98: { title: "基础月卡", subtitle: "送 98 点 · 有效期 30 天", tag: "6折" },
  vip980: { title: "进阶月卡", subtitle: "送 980 点 · 有效期 30 天", tag: "5折" },
  vip1980: { title: "旗舰月卡", subtitle: "送 1980 点 · 有效期 30 天", tag: "4折" },
  recharge: { title: "点数充值", subtitle: "100 点 · 有效期 1 年" },
};

export const PAY_CHANNELS: ReadonlyArray<{ channel: PayChannel; name: string; tip: string }> = [
  { channel: "wechat", name: "微信支付", tip: "请使用微信扫码支付" },
  { channel: "douyin", name: "抖音支付", tip: "请使用抖音扫码支付" },
  { channel: "alipay", name: "支付宝", tip: "请使用支付宝扫码支付" },
];

const channelOf = (channel: PayChannel) => PAY_CHANNELS.find((c) => c.channel === channel) ?? PAY_CHANNELS[0];

/**
 * The payment code as a PNG data address, drawn in the page: the code is a payment credential and
 * goes to no image service.
 */
export function qrPicture(data: string): Promise<string> {
  return QRCode.toDataURL(data, { width: QR_IMAGE_SIZE, margin: 2, errorCorrectionLevel: "M" });
}

/** An order with the channel and package it was placed with: the code view shows those. */
interface HeldOrder {
  codeUrl: string;
  orderNo: string;
  payUrl: string | null;
  channel: PayChannel;
  pkg: string;
  /** The session it belongs to; a logout or another login ends it. */
  session: number;
}

export interface RechargeModalProps {
  open: boolean;
  onClose: () => void;
  onSuccess: () => void;
}

const isUnauthorized = (error: unknown) => (error as { status?: unknown } | null)?.status === 401;

/** Packages, payment channel, the order's QR code and the watch until the order is paid. */
export function RechargeModal({ open, onClose, onSuccess }: RechargeModalProps) {
  const [pricing, setPricing] = useState<Pricing | null>(null);
  const [channel, setChannel] = useState<PayChannel>("wechat");
  const [pending, setPending] = useState<string | null>(null);
  const [order, setOrder] = useState<HeldOrder | null>(null);
  const [error, setError] = useState<string | null>(null);
  const session = useSessionVersion();
  const sessionRef = useRef(session);
  const onSuccessRef = useRef(onSuccess);
  useEffect(() => {
    onSuccessRef.current = onSuccess;
  }, [onSuccess]);

  // A logout (or another login) ends the order on display and its watch.
  useEffect(() => {
    sessionRef.current = session;
    setOrder((held) => (held && held.session !== session ? null : held));
    setPending(null);
  }, [session]);

  useEffect(() => {
    if (!open) return;
    let live = true;
    getPricing()
      .then((answer) => {
        // Any answer ends the loading state; one without a usable list simply offers nothing.
        if (live) setPricing({ packages: isPlainObject(answer?.packages) ? answer.packages : {} });
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [open]);

  const orderNo = order?.orderNo ?? null;
  useEffect(() => {
    if (orderNo === null) return;
    let live = true;
    let inFlight = false;
    const stop = () => {
      live = false;
      clearInterval(timer);
    };
    const timer = setInterval(() => {
      if (inFlight) return;
      inFlight = true;
      getPayOrder(orderNo)
        .then((answer) => {
          if (!live) return;
          const status = answer?.status;
          if (status === "paid") {
            stop();
            setOrder(null);
            setPending(null);
            onSuccessRef.current();
          } else if (typeof status === "string" && DEAD_ORDER_STATUSES.has(status)) {
            stop();
            setOrder(null);
            setError("订单已关闭，请重新选择");
          }
        })
        .catch((e: unknown) => {
          if (!live || !isUnauthorized(e)) return;
          stop();
          setOrder(null);
          setError("登录已失效，请重新登录");
        })
        .finally(() => {
          inFlight = false;
        });
    }, ORDER_POLL_MS);
    return stop;
  }, [orderNo]);

  async function placeOrder(pkg: string) {
    // The order keeps the channel it is placed with, whatever is chosen while it is being made.
    const placedWith = channel;
    const placedIn = sessionRef.current;
    setPending(pkg);
    setError(null);
    try {
      const answer = await createPayOrder(pkg, placedWith);
      if (sessionRef.current !== placedIn) return;
      const codeUrl = answer?.code_url;
      const orderNumber = answer?.order_no;
      // Without both there is nothing to scan or to watch: that is a failed order, not a silent one.
      if (
        typeof codeUrl !== "string" ||
        codeUrl === "" ||
        typeof orderNumber !== "string" ||
        orderNumber === ""
      ) {
        throw new Error("");
      }
      const payUrl = typeof answer.pay_url === "string" && answer.pay_url !== "" ? answer.pay_url : null;
      setOrder({ codeUrl, orderNo: orderNumber, payUrl, channel: placedWith, pkg, session: placedIn });
    } catch (e) {
      if (sessionRef.current === placedIn) setError(messageOf(e, "下单失败"));
    } finally {
      if (sessionRef.current === placedIn) setPending(null);
    }
  }

  return (
    <DialogFrame open={open} onClose={onClose} title="充值中心" width={440}>
      {order ? (
        <CodeView
          order={order}
          onBack={() => {
            setOrder(null);
            setError(null);
          }}
        />
      ) : (
        <PackageView
          pricing={pricing}
          channel={channel}
          onChannel={setChannel}
          pending={pending}
          onPick={(pkg) => void placeOrder(pkg)}
          error={error}
        />
      )}
    </DialogFrame>
  );
}

function CodeView({ order, onBack }: { order: HeldOrder; onBack: () => void }) {
  const shown = channelOf(order.channel);
  const [picture, setPicture] = useState<{ data: string; src: string | null } | null>(null);
  useEffect(() => {
    let live = true;
    qrPicture(order.codeUrl)
      .then((src) => live && setPicture({ data: order.codeUrl, src }))
      .catch((e: unknown) => {
        console.error("Could not draw the payment code", e);
        if (live) setPicture({ data: order.codeUrl, src: null });
      });
    return () => {
      live = false;
    };
  }, [order.codeUrl]);
  const current = picture?.data === order.codeUrl ? picture : null;

  return (
    <div className="flex flex-col items-center gap-3 text-sm">
      <p className="text-zinc-700 dark:text-zinc-200">{shown.tip}</p>
      <div
        className="flex h-[194px] w-[194px] items-center justify-center rounded-lg border border-zinc-200 p-2 dark:border-zinc-700 dark:bg-white"
        aria-busy={current === null}
      >
        {current?.src ? (
          <img
            src={current.src}
            alt={`${shown.name}二维码`}
            width={QR_DRAWN_SIZE}
            height={QR_DRAWN_SIZE}
            className="h-44 w-44"
          />
        ) : (
          current && <p className="text-xs text-red-600">无法生成二维码</p>
        )}
      </div>
      <p className="text-xs text-zinc-500 dark:text-zinc-400">支付完成后自动到账，请勿关闭窗口</p>
      {order.channel === "alipay" && order.payUrl !== null && (
        <button
          type="button"
          onClick={() => window.open(order.payUrl!, "_blank", "noopener,noreferrer")}
          className="rounded-lg border border-blue-500 px-3 py-1.5 text-blue-600 dark:text-blue-400"
        >
          在浏览器中打开支付宝支付页
        </button>
      )}
      <button type="button" onClick={onBack} className="text-blue-600 hover:underline dark:text-blue-400">
        ← 返回重新选择
      </button>
    </div>
  );
}

interface PackageViewProps {
  pricing: Pricing | null;
  channel: PayChannel;
  onChannel: (channel: PayChannel) => void;
  pending: string | null;
  onPick: (pkg: string) => void;
  error: string | null;
}

/** The dialog offers a package under a key it knows and only at a price it can show. */
function isOffered([key, pkg]: [string, PricingPackage | null | undefined]): boolean {
  return Object.hasOwn(PACKAGE_LABELS, key) && readWhole(pkg?.price_fen) !== null;
}

function PackageView({ pricing, channel, onChannel, pending, onPick, error }: PackageViewProps) {
  return (
    <div className="space-y-3 text-sm">
      <div className="flex items-center gap-2">
        <span className="text-zinc-600 dark:text-zinc-300">支付方式</span>
        {PAY_CHANNELS.map((c) => (
          <button
            key={c.channel}
            type="button"
            aria-pressed={c.channel === channel}
            disabled={pending !== null}
            onClick={() => onChannel(c.channel)}
            className={
              c.channel === channel
                ? "rounded-full bg-blue-600 px-3 py-1 text-white"
                : "rounded-full border border-zinc-300 px-3 py-1 text-zinc-600 hover:border-blue-400 dark:border-zinc-600 dark:text-zinc-300"
            }
          >
            {c.name}
          </button>
        ))}
      </div>
      {pricing === null ? (
        <p className="py-6 text-center text-zinc-500 dark:text-zinc-400">加载中...</p>
      ) : (
        <div className="space-y-2">
          {Object.entries(pricing.packages)
            .filter(isOffered)
            .map(([key, pkg]) => {
              const label = PACKAGE_LABELS[key];
              return (
                <button
                  key={key}
                  type="button"
                  disabled={pending !== null}
                  onClick={() => onPick(key)}
                  className="flex w-full items-center justify-between rounded-lg border border-zinc-200 px-4 py-3 text-left hover:border-blue-400 disabled:opacity-60 dark:border-zinc-700"
                >
                  <span>
                    <span className="font-medium text-zinc-800 dark:text-zinc-100">{label.title}</span>
                    {label.tag && (
                      <span className="ml-2 rounded bg-red-600 px-1.5 py-0.5 text-xs text-white">
                        {label.tag}
                      </span>
                    )}
                    <span className="mt-0.5 block text-xs text-zinc-500 dark:text-zinc-400">
                      {label.subtitle}
                    </span>
                  </span>
                  <span className="text-right">
                    <span className="block text-lg font-semibold text-zinc-900 dark:text-zinc-100">
                      {formatYuan(pkg.price_fen)}
                    </span>
                    {readPoints(pkg.points) !== null && (
                      <span className="block text-xs text-zinc-500 dark:text-zinc-400">
                        {pointsText(pkg.points)} 点
                      </span>
                    )}
                  </span>
                </button>
              );
            })}
        </div>
      )}
      {error !== null && (
        <p role="alert" className="text-red-600 dark:text-red-400">
          {error}
        </p>
      )}
    </div>
  );
}
