import { Mail, Phone, Shield } from "lucide-react";
import { CONTACT_INFO, type ContactCard } from "./helpContent";

const ICONS: Record<ContactCard["icon"], typeof Mail> = { mail: Mail, shield: Shield, phone: Phone };

export function ContactCards() {
  return (
    <section>
      <h2 className="mb-4 text-lg font-semibold text-zinc-900 dark:text-zinc-100">投诉与联系</h2>
      <ul className="space-y-3">
        {CONTACT_INFO.map((card) => {
          const Icon = ICONS[card.icon];
          return (
            <li
              key={card.title}
              className="flex gap-3 rounded-xl border border-zinc-100 p-4 dark:border-zinc-800"
            >
              <Icon
                size={18}
                aria-hidden="true"
                className="mt-0.5 shrink-0 text-violet-600 dark:text-violet-400"
              />
              <div>
                <h3 className="text-sm font-medium text-zinc-800 dark:text-zinc-200">{card.title}</h3>
                <p className="mt-1 text-sm text-zinc-500 dark:text-zinc-400">{card.text}</p>
              </div>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
