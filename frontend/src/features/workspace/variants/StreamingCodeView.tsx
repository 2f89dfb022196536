/// <reference types="react-syntax-highlighter" />
import { useEffect, useRef } from "react";
import SyntaxHighlighter from "react-syntax-highlighter/dist/esm/light";
import xml from "react-syntax-highlighter/dist/esm/languages/hljs/xml";
import vs2015 from "react-syntax-highlighter/dist/esm/styles/hljs/vs2015";

SyntaxHighlighter.registerLanguage("html", xml);

/** The option's code, highlighted; kept scrolled to its end while the step writes it. */
export function StreamingCodeView({ code, running }: { code: string; running: boolean }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (running && box.current) box.current.scrollTop = box.current.scrollHeight;
  }, [code, running]);
  return (
    <div ref={box} className="max-h-60 overflow-auto rounded">
      <SyntaxHighlighter
        language="html"
        style={vs2015}
        wrapLongLines
        customStyle={{ fontSize: "0.75rem", padding: "0.5rem", borderRadius: "0.375rem", margin: 0 }}
      >
        {code}
      </SyntaxHighlighter>
    </div>
  );
}
