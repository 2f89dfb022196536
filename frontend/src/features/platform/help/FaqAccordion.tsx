import { ChevronDown } from "lucide-react";
import { FAQ_ENTRIES } from "./helpContent";

interface FaqAccordionProps {
  open: number | null;
  onOpen: (index: number | null) => void;
}

/** At most one answer open; the open index belongs to the page, so it outlives tab switches. */
export function FaqAccordion({ open, onOpen }: FaqAccordionProps) {
  return (
    <section>
      <h2 className="mb-4 text-lg font-semibold text-zinc-900 dark:text-zinc-100">常见问题</h2>
      <ul className="divide-y divide-zinc-100 dark:divide-zinc-800">
        {FAQ_ENTRIES.map((entry, index) => {
          const isOpen = open === index;
          const answerId = `faq-answer-${index}`;
          return (
            <li key={entry.q} className="py-3">
              <button
                type="button"
                aria-expanded={isOpen}
                aria-controls={answerId}
                onClick={() => onOpen(isOpen ? null : index)}
                className="flex w-full items-center justify-between gap-4 text-left text-sm font-medium text-zinc-800 dark:text-zinc-200"
              >
                {entry.q}
                <ChevronDown
                  size={16}
                  aria-hidden="true"
                  className={`shrink-0 text-zinc-400 transition-transform ${isOpen ? "rotate-180" : ""}`}
                />
              </button>
              {isOpen && (
                <p id={answerId} className="mt-2 text-sm leading-6 text-zinc-500 dark:text-zinc-400">
                  {entry.a}
                </p>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
