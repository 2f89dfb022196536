import { LEGAL_DATE_LINE, type LegalText } from "./helpContent";

/** A title, the date line and numbered sections; sub-clauses carry their own numbers. */
export function LegalDocument({ text }: { text: LegalText }) {
  return (
    <article className="space-y-5 text-sm leading-7 text-zinc-600 dark:text-zinc-300">
      <header>
        <h2 className="text-lg font-semibold text-zinc-900 dark:text-zinc-100">{text.title}</h2>
        <p className="mt-1 text-xs text-zinc-500 dark:text-zinc-400">{LEGAL_DATE_LINE}</p>
      </header>
      {text.sections.map((section) => (
        <section key={section.heading}>
          <h3 className="mb-1 font-semibold text-zinc-800 dark:text-zinc-200">{section.heading}</h3>
          {section.paragraphs.map((paragraph) => (
            <p key={paragraph}>{paragraph}</p>
          ))}
        </section>
      ))}
    </article>
  );
}
