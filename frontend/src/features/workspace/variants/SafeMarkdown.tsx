import { Suspense } from "react";
import { lazyNamed } from "@/shared/lib/lazyNamed";

const MarkdownBody = lazyNamed(() => import("./MarkdownBody"), "MarkdownBody");

export function SafeMarkdown({ children }: { children: string }) {
  return (
    <div className="prose prose-sm max-w-none break-words text-zinc-800 dark:text-zinc-200 [&_p]:my-1">
      {/* Until the renderer arrives, the text as written: the box does not wait empty. */}
      <Suspense fallback={<p className="whitespace-pre-wrap">{children}</p>}>
        <MarkdownBody>{children}</MarkdownBody>
      </Suspense>
    </div>
  );
}
