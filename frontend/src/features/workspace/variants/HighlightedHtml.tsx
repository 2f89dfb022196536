/// <reference types="react-syntax-highlighter" />
import SyntaxHighlighter from "react-syntax-highlighter/dist/esm/light";
import xml from "react-syntax-highlighter/dist/esm/languages/hljs/xml";
import vs2015 from "react-syntax-highlighter/dist/esm/styles/hljs/vs2015";
import { CODE_BOX_STYLE } from "./codeBoxStyle";

SyntaxHighlighter.registerLanguage("html", xml);

/** HTML in the dark VS2015 colours; its own chunk, fetched with the first code step. */
export function HighlightedHtml({ code }: { code: string }) {
  return (
    <SyntaxHighlighter language="html" style={vs2015} wrapLongLines customStyle={CODE_BOX_STYLE}>
      {code}
    </SyntaxHighlighter>
  );
}
