import type { Config } from "tailwindcss";
import defaultTheme from "tailwindcss/defaultTheme";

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
  plugins: [],
} satisfies Config;
