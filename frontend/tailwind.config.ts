import type { Config } from "tailwindcss";
import defaultTheme from "tailwindcss/defaultTheme";
import plugin from "tailwindcss/plugin";

export default {
  // The "dark" class as usual; inside a "light" element (the dialogs over the platform home, which
  // has no dark look) the dark variants stay off.
  darkMode: ["variant", "&:is(.dark *):not(.light, .light *)"],
  content: ["./index.html", "./console.html", "./src/**/*.{ts,tsx}"],
  theme: {
    extend: {
      // The CJK face first: the interface is mostly Chinese, and a Latin-first stack makes the
      // engine search the fallback fonts for nearly every character before the first paint.
      fontFamily: { sans: ['"Noto Sans CJK SC"', ...defaultTheme.fontFamily.sans] },
    },
  },
  plugins: [
    // Widths of the nearest [container-type:inline-size] box, for parts whose room depends on more
    // than the window: the desktop's text scale and the home's configured sidebar width too.
    plugin(({ addVariant }) => {
      addVariant("cq-below-1024", "@container (max-width: 1023.98px)");
      addVariant("cq-600-to-1024", "@container (min-width: 600px) and (max-width: 1023.98px)");
      addVariant("cq-from-1024", "@container (min-width: 1024px)");
    }),
  ],
} satisfies Config;
