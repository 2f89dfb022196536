import { Stack } from "./vocabulary";

export type StackComponent = "HTML" | "CSS" | "Tailwind" | "React" | "Bootstrap" | "Vue" | "Ionic";

export interface StackDescriptor {
  components: readonly StackComponent[];
}

/** Every stack in the order the stack selects list them. */
export const STACKS: readonly Stack[] = [
  Stack.HTML_TAILWIND,
  Stack.HTML_CSS,
  Stack.REACT_TAILWIND,
  Stack.BOOTSTRAP,
  Stack.VUE_TAILWIND,
  Stack.IONIC_TAILWIND,
];

export const STACK_DESCRIPTORS: Readonly<Record<Stack, StackDescriptor>> = {
  [Stack.HTML_TAILWIND]: { components: ["HTML", "Tailwind"] },
  [Stack.HTML_CSS]: { components: ["HTML", "CSS"] },
  [Stack.REACT_TAILWIND]: { components: ["React", "Tailwind"] },
  [Stack.BOOTSTRAP]: { components: ["Bootstrap"] },
  [Stack.VUE_TAILWIND]: { components: ["Vue", "Tailwind"] },
  [Stack.IONIC_TAILWIND]: { components: ["Ionic", "Tailwind"] },
};

export const STACK_COMPONENT_COLORS: Readonly<Record<StackComponent, string>> = {
  HTML: "#E34F26",
  CSS: "#1572B6",
  Tailwind: "#06B6D4",
  React: "#61DAFB",
  Bootstrap: "#7952B3",
  Vue: "#4FC08D",
  Ionic: "#3880FF",
};

export function isStack(value: unknown): value is Stack {
  return typeof value === "string" && (STACKS as readonly string[]).includes(value);
}

/** The text form of a stack's label: "HTML + Tailwind". */
export function stackLabelText(stack: Stack): string {
  return STACK_DESCRIPTORS[stack].components.join(" + ");
}
