import { BABEL_STANDALONE_URL } from "./constants";

const hosts = ["unpkg.com", "cdn.jsdelivr.net/npm"].map((h) => h.replace(/\./g, "\\.")).join("|");
// A version is digits and dots only: a tag such as "@latest" is left as the author wrote it.
const BABEL_ADDRESS = new RegExp(
  `https?://(?:${hosts})/@babel/standalone(?:@[0-9.]+)?/babel(?:\\.min)?\\.js(?![\\w-])`,
  "g",
);

/** Every Babel standalone address on either network pinned to the one version we know works. */
export function pinBabelStandalone(code: string): string {
  return code.replace(BABEL_ADDRESS, BABEL_STANDALONE_URL);
}
