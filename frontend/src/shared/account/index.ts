export * from "./AuthSession";
export * from "./platformRequest";
export * from "./platformApi";
export { formatYuan } from "./formatYuan";
export * from "./accountFacts";
export { LoginModal, SMS_RESEND_SECONDS, type LoginModalProps } from "./LoginModal";
export { AccountStrip, type AccountStripProps } from "./AccountStrip";
export { PageHeader } from "./PageHeader";
// The dialog itself only through its lazy form: its module (and the QR encoder) would otherwise
// come with every page that uses this folder.
export { LazyRechargeModal } from "./LazyRechargeModal";
export type { RechargeModalProps } from "./RechargeModal";
export { LightDialogs } from "./DialogFrame";
