import { Suspense, useEffect, useRef } from "react";
import { lazyNamed } from "@/shared/lib/lazyNamed";
import { CODE_BOX_STYLE } from "./codeBoxStyle";

const HighlightedHtml = lazyNamed(() => import("./HighlightedHtml"), "HighlightedHtml");

// Until the highlighter arrives: the same text in the same box and colours, wrapped alike.
const PLAIN_STYLE = {
  ...CODE_BOX_STYLE,
  background: "#1E1E1E",
  color: "#DCDCDC",
  whiteSpace: "pre-wrap",
  overflowX: "auto",
} as const;

/** The option's code, highlighted; kept scrolled to its end while the step writes it. */
export function StreamingCodeView({ code, running }: { code: string; running: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (running && box.current) box.current.scrollTop = box.current.scrollHeight;
  }, [code, running]);
  return (
    <div ref={box} className="max-h-60 overflow-auto rounded">
      <Suspense
        fallback={
          <pre style={PLAIN_STYLE}>
            <code>{code}</code>
          </pre>
        }
      >
        <HighlightedHtml code={code} />
      </Suspense>
    </div>
  );
}
