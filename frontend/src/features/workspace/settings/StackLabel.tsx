import { STACK_COMPONENT_COLORS, STACK_DESCRIPTORS, type StackComponent } from "./stacks";
import type { Stack } from "./vocabulary";

/** A small badge standing in for a technology's logo, in the technology's colour. */
function ComponentLogo({ component }: { component: StackComponent }) {
  return (
    <span
      aria-hidden="true"
      className="inline-flex h-4 w-4 items-center justify-center rounded-sm text-[9px] font-bold leading-none text-white"
      style={{ backgroundColor: STACK_COMPONENT_COLORS[component] }}
    >
      {component[0]}
    </span>
  );
}

/** A stack as the logos of its components followed by their names in bold, joined by " + ". */
export function StackLabel({ stack }: { stack: Stack }) {
  const { components } = STACK_DESCRIPTORS[stack];
  return (
    <span className="inline-flex items-center gap-1.5">
      <span className="inline-flex items-center gap-0.5">
        {components.map((c) => (
          <ComponentLogo key={c} component={c} />
        ))}
      </span>
      <span>
        {components.map((c, i) => (
          <span key={c}>
            {i > 0 && " + "}
            <strong>{c}</strong>
          </span>
        ))}
      </span>
    </span>
  );
}
