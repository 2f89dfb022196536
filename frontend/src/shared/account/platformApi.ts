import { PlatformError, platformRequest } from "./platformRequest";

export interface UserStatus {
  balance: number;
  is_vip: boolean;
  free_quota_total: number;
  free_used_total: number;
}

export interface SmsCodeResult {
  dev_code?: string;
}

export interface LoginResult {
  token: string;
}

export interface PricingPackage {
  price_fen: number;
  points: number;
}

export interface Pricing {
  packages: Record<string, PricingPackage>;
}

export type PayChannel = "wechat" | "douyin" | "alipay";

export interface PayOrder {
  code_url: string;
  order_no: string;
  pay_url?: string;
}

export interface PayOrderStatus {
  status: string;
}

export interface UserProfile extends UserStatus {
  user_id: string | number;
  phone?: string;
  wechat_bound: boolean;
  created_at: string;
  vip_expires_at: string | null;
  credits_expires_at: string | null;
}

export type TransactionType = "recharge" | "consume" | "expire" | "admin";

export interface Transaction {
  id: string | number;
  type: TransactionType;
  created_at: string;
  remark: string;
  amount: number;
}

export interface Invoice {
  id: string | number;
  title: string;
  amount_fen: number;
  created_at: string;
  email: string;
  status: string;
}

export interface ItemList<T> {
  items: T[];
}

export function sendSmsCode(phone: string) {
  return platformRequest<SmsCodeResult | undefined>("POST", "/api/auth/sms", { phone });
}

/** A success without a usable token is a failed login, never an empty session. */
export async function loginWithSms(phone: string, code: string): Promise<LoginResult> {
  const answer = await platformRequest<Partial<LoginResult> | undefined>("POST", "/api/auth/login/sms", {
    phone,
    code,
  });
  const token = answer?.token;
  if (typeof token !== "string" || token === "") throw new PlatformError("登录失败");
  return { token };
}

export function getUserStatus() {
  return platformRequest<UserStatus>("GET", "/api/user/status");
}

export function getPricing() {
  return platformRequest<Pricing>("GET", "/api/pricing");
}

export function createPayOrder(pkg: string, channel: PayChannel = "wechat") {
  return platformRequest<PayOrder>("POST", "/api/pay/order", { package: pkg, channel });
}

/** The order number comes from the service; encoding it keeps it one path segment. */
export function getPayOrder(orderNo: string) {
  return platformRequest<PayOrderStatus>("GET", `/api/pay/order/${encodeURIComponent(orderNo)}`);
}

export function getUserProfile() {
  return platformRequest<UserProfile>("GET", "/api/user/profile");
}

export function getTransactions(limit = 20, offset = 0) {
  const query = new URLSearchParams({ limit: String(limit), offset: String(offset) });
  return platformRequest<ItemList<Transaction>>("GET", `/api/user/transactions?${query}`);
}

export function applyInvoice(title: string, taxNo: string, email: string) {
  return platformRequest("POST", "/api/user/invoice", { title, tax_no: taxNo, email });
}

export function getInvoices() {
  return platformRequest<ItemList<Invoice>>("GET", "/api/user/invoices");
}

export function changePhone(newPhone: string, code: string) {
  return platformRequest("POST", "/api/user/phone/change", { new_phone: newPhone, code });
}

export function exportUserData() {
  return platformRequest<unknown>("GET", "/api/user/export");
}

export function deactivateAccount(code: string, force = false) {
  return platformRequest("POST", "/api/user/deactivate", { code, force });
}
