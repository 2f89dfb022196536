export * from "./AuthSession";
export * from "./platformRequest";
export * from "./platformApi";
export { formatYuan } from "./formatYuan";
export { LoginModal, SMS_RESEND_SECONDS, type LoginModalProps } from "./LoginModal";
export { AccountStrip, type AccountStripProps } from "./AccountStrip";
export { PageHeader } from "./PageHeader";
export { RechargeModal, type RechargeModalProps } from "./RechargeModal";
export { LightDialogs } from "./DialogFrame";
