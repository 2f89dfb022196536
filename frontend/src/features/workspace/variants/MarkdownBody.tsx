import Markdown, { defaultUrlTransform, type Components } from "react-markdown";

// Raw markup is shown as text and only relative, http(s), irc(s), mailto and xmpp addresses survive.
// Links open outside the interface (the program refuses new windows), never in its place.
const components: Components = {
  a: ({ href, children }) => (
    <a href={href} target="_blank" rel="noopener noreferrer" className="text-blue-600 underline">
      {children}
    </a>
  ),
  img: ({ src, alt }) => (
    <img
      src={typeof src === "string" ? src : undefined}
      alt={alt ?? ""}
      loading="lazy"
      className="my-1 max-h-60 max-w-full rounded border border-zinc-200 dark:border-zinc-700"
    />
  ),
};

/** The renderer itself: its own chunk, fetched with the first message that needs it. */
export function MarkdownBody({ children }: { children: string }) {
  return (
    <Markdown skipHtml={false} urlTransform={defaultUrlTransform} components={components}>
      {children}
    </Markdown>
  );
}
