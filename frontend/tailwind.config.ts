import type { Config } from "tailwindcss";

export default {
  // The "dark" class as usual; inside a "light" element (the dialogs over the platform home, which
  // has no dark look) the dark variants stay off.
  darkMode: ["variant", "&:is(.dark *):not(.light, .light *)"],
  content: ["./index.html", "./console.html", "./src/**/*.{ts,tsx}"],
  theme: { extend: {} },
  plugins: [],
} satisfies Config;
