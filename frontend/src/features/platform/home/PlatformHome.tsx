import { Link } from "react-router-dom";
import { PageHeader } from "@/shared/account";
import { PRODUCT_NAME } from "@/shared/constants";

export default function PlatformHome() {
  return (
    <div className="flex h-full flex-col">
      <PageHeader />
      <main className="flex min-h-0 flex-1 flex-col items-center justify-center gap-4 bg-white text-zinc-800 dark:bg-zinc-950 dark:text-zinc-100">
        <img src="/favicon/main.png" alt="Orvane AI" className="h-16 w-16" />
        <h1 className="text-2xl font-semibold">{PRODUCT_NAME}</h1>
        <Link className="rounded-lg bg-violet-600 px-4 py-2 text-white" to="/tools/pictoloom">
          Orvane 图片转代码
        </Link>
      </main>
    </div>
  );
}
