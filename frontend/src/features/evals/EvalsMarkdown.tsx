import Markdown, { defaultUrlTransform } from "react-markdown";

/** Model text as Markdown; raw HTML in it stays text and unsafe link schemes are dropped. */
export function EvalsMarkdown({ children }: { children: string }) {
  return (
    <div className="prose prose-sm max-w-none break-words [&_p]:my-1">
      <Markdown skipHtml={false} urlTransform={defaultUrlTransform}>
        {children}
      </Markdown>
    </div>
  );
}
