/** Layout widths of the two previews, in CSS px. */
export const DESKTOP_PREVIEW_WIDTH = 1366;
export const MOBILE_PREVIEW_WIDTH = 375;

/** How often streamed code may re-render the preview, in ms. */
export const PREVIEW_THROTTLE_MS = 200;

/** How long an object URL of "新标签页打开" stays valid, in ms. */
export const NEW_TAB_URL_LIFETIME_MS = 10_000;

export const DEFAULT_EXPORT_FILE_NAME = "pictoloom-export.zip";

// Public files that generated pages and the CodePen hand-off refer to. Only paths and versions are
// fixed; the hosts are ours to choose.
export const CDN_PRIMARY = "https://unpkg.com";
export const CDN_NPM = "https://cdn.jsdelivr.net/npm";
export const CDN_LIBS = "https://cdnjs.cloudflare.com";
export const TAILWIND_PLAY_URL = "https://cdn.tailwindcss.com";

export const BABEL_STANDALONE_URL = `${CDN_PRIMARY}/@babel/standalone@7.25.6/babel.min.js`;

// Inside the program the shell posts its own page's form to the same address (BrowserPages.h).
export const CODEPEN_PREFILL_URL = "https://codepen.io/pen/define";
export const FONT_AWESOME_CSS = `${CDN_LIBS}/ajax/libs/font-awesome/5.15.3/css/all.min.css`;
export const IONIC_CSS = `${CDN_NPM}/@ionic/core/css/ionic.bundle.css`;
export const IONIC_ESM_JS = `${CDN_NPM}/@ionic/core/dist/ionic/ionic.esm.js`;
export const IONIC_JS = `${CDN_NPM}/@ionic/core/dist/ionic/ionic.js`;
