import { Suspense } from "react";
import { lazyNamed } from "@/shared/lib/lazyNamed";
import { useHasBeenTrue } from "@/shared/lib/useHasBeenTrue";
import type { RechargeModalProps } from "./RechargeModal";

// The dialog and its QR encoder are fetched when it is first opened; it stays mounted after.
const RechargeModal = lazyNamed(() => import("./RechargeModal"), "RechargeModal");

/** The recharge dialog, for pages that only sometimes open it. */
export function LazyRechargeModal(props: RechargeModalProps) {
  const wanted = useHasBeenTrue(props.open);
  if (!wanted) return null;
  return (
    <Suspense fallback={null}>
      <RechargeModal {...props} />
    </Suspense>
  );
}
