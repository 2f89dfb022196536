// The band's sweep; with reduced motion it stands still in the middle.
const SCAN_CSS = `
@keyframes plm-scan {
  0% { top: -7rem; opacity: 0.55; }
  6% { opacity: 1; }
  94% { opacity: 1; }
  100% { top: calc(100% - 7rem); opacity: 0.55; }
}
.plm-scan-band { top: -7rem; animation: plm-scan 1.9s cubic-bezier(.45,.05,.55,.95) infinite alternate; }
@media (prefers-reduced-motion: reduce) {
  .plm-scan-band { animation: none; top: calc(50% - 3.5rem); opacity: 0.7; }
}`;

/** The uploaded screenshot with a violet band sweeping over it while the first code is awaited. */
export function ImageScanningPreview({ imageUrl }: { imageUrl: string }) {
  return (
    <div className="flex h-full w-full items-center justify-center p-6">
      <style>{SCAN_CSS}</style>
      <div className="relative overflow-hidden rounded-xl border border-zinc-200 shadow-lg dark:border-zinc-700">
        <img
          src={imageUrl}
          alt="Uploaded screenshot being analyzed"
          className="block max-h-[72vh] w-auto object-contain"
        />
        <div
          data-testid="scan-band"
          aria-hidden
          className="plm-scan-band pointer-events-none absolute inset-x-0 h-28 border-b-2 border-violet-300 bg-gradient-to-b from-transparent to-violet-500/40"
        />
      </div>
    </div>
  );
}
