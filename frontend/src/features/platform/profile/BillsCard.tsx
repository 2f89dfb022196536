import { Receipt, Wallet } from "lucide-react";
import { fieldText, type Invoice, type Transaction } from "@/shared/account";
import { billAmount, invoiceStatusLabel, timeOf, transactionLabel, yuanOf } from "./profileFormat";

const card = "rounded-xl border border-zinc-200 bg-white p-5 dark:border-zinc-800 dark:bg-zinc-900";
const TONES = { credit: "text-red-600", debit: "text-green-600", unknown: "text-zinc-500" } as const;
const heading = "mb-3 flex items-center gap-2 font-semibold text-zinc-900 dark:text-zinc-100";

/** The latest bills, in the order the service sent them. */
export function BillsCard({ bills }: { bills: Transaction[] | null }) {
  return (
    <section aria-label="账单明细" className={card}>
      <h2 className={heading}>
        <Wallet size={18} aria-hidden />
        账单明细（近 50 条）
      </h2>
      {bills === null ? (
        <p className="text-sm text-zinc-500">加载中…</p>
      ) : bills.length === 0 ? (
        <p className="text-sm text-zinc-500">暂无账单记录，充值或使用工具后会显示在这里</p>
      ) : (
        <ul className="divide-y divide-zinc-100 dark:divide-zinc-800">
          {bills.map((bill, index) => {
            const amount = billAmount(bill.amount);
            return (
              <li key={index} className="flex items-center justify-between gap-3 py-2">
                <div className="min-w-0">
                  <div className="text-sm text-zinc-900 dark:text-zinc-100">
                    {transactionLabel(bill.type)}
                    <span className="ml-2 text-xs text-zinc-500 dark:text-zinc-400">
                      {timeOf(bill.created_at)}
                    </span>
                  </div>
                  <div className="truncate text-xs text-zinc-500">{fieldText(bill.remark)}</div>
                </div>
                <span data-tone={amount.tone} className={`shrink-0 font-mono text-sm ${TONES[amount.tone]}`}>
                  {amount.text}
                </span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

/** Invoice requests; the card is left out while there are none. */
export function InvoiceCard({ invoices }: { invoices: Invoice[] }) {
  if (invoices.length === 0) return null;
  return (
    <section aria-label="发票记录" className={card}>
      <h2 className={heading}>
        <Receipt size={18} aria-hidden />
        发票记录
      </h2>
      <ul className="divide-y divide-zinc-100 dark:divide-zinc-800">
        {invoices.map((invoice, index) => (
          <li key={index} className="flex items-center justify-between gap-3 py-2">
            <div className="min-w-0">
              <div className="text-sm text-zinc-900 dark:text-zinc-100">
                {fieldText(invoice.title)}（¥{yuanOf(invoice.amount_fen)}）
              </div>
              <div className="truncate text-xs text-zinc-500">
                {timeOf(invoice.created_at)} → {fieldText(invoice.email)}
              </div>
            </div>
            <span className="shrink-0 rounded bg-zinc-100 px-2 py-0.5 text-xs text-zinc-600 dark:bg-zinc-800 dark:text-zinc-300">
              {invoiceStatusLabel(invoice.status)}
            </span>
          </li>
        ))}
      </ul>
    </section>
  );
}
