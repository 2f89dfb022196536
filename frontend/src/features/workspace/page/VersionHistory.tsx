import { ChevronDown, ChevronLeft, ChevronRight, Play } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useProjectStore } from "../stores/projectStore";
import { versionHistoryItems, type VersionHistoryItem } from "./versionModel";

const BADGE: Record<VersionHistoryItem["type"], string> = {
  Create: "bg-green-100 text-green-700 dark:bg-green-900/40 dark:text-green-300",
  Edit: "bg-amber-100 text-amber-700 dark:bg-amber-900/40 dark:text-amber-300",
  "Imported from code": "bg-zinc-200 text-zinc-600 dark:bg-zinc-700 dark:text-zinc-300",
};

/** The versions, newest first; a card makes its version the head, the chevron opens it. */
export function VersionHistory({ onClose }: { onClose: () => void }) {
  const commits = useProjectStore((s) => s.commits);
  const head = useProjectStore((s) => s.head);
  const setHead = useProjectStore((s) => s.setHead);
  const items = useMemo(() => versionHistoryItems(commits), [commits]);
  const [openHash, setOpenHash] = useState<string | null>(null);
  // Each press of a play sign is a new request, so a card already open plays again too.
  const [play, setPlay] = useState<{ hash: string; press: number } | null>(null);

  const toggle = (hash: string) => {
    setPlay(null);
    setOpenHash((at) => (at === hash ? null : hash));
  };

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="version-history">
      <div className="flex shrink-0 items-center justify-between px-3 py-2">
        <h2 className="text-xs font-semibold uppercase tracking-wider text-zinc-500">版本</h2>
        <button
          type="button"
          onClick={onClose}
          className="flex items-center gap-0.5 text-xs text-zinc-600 hover:underline dark:text-zinc-300"
        >
          <ChevronLeft size={14} aria-hidden />
          Back to editor
        </button>
      </div>
      <ol className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto px-3 pb-3" aria-label="版本列表">
        {items.map((item) => (
          <VersionCard
            key={item.hash}
            item={item}
            isHead={item.hash === head}
            isOpen={item.hash === openHash}
            playPress={play?.hash === item.hash ? play.press : 0}
            onSelect={() => setHead(item.hash)}
            onToggle={() => toggle(item.hash)}
            onPlay={() => {
              setOpenHash(item.hash);
              setPlay((old) => ({ hash: item.hash, press: (old?.press ?? 0) + 1 }));
            }}
          />
        ))}
      </ol>
    </div>
  );
}

interface VersionCardProps {
  item: VersionHistoryItem;
  isHead: boolean;
  isOpen: boolean;
  /** Non-zero: the play sign was pressed (counted), so the first video plays. */
  playPress: number;
  onSelect: () => void;
  onToggle: () => void;
  onPlay: () => void;
}

function VersionCard({ item, isHead, isOpen, playPress, onSelect, onToggle, onPlay }: VersionCardProps) {
  const long = item.summary.length > 30;
  const firstVideo = useRef<HTMLVideoElement>(null);
  // Played by hand: autoplay only acts when a video is created, not on one already shown.
  useEffect(() => {
    if (playPress > 0) firstVideo.current?.play().catch(() => {});
  }, [playPress]);
  const openable = item.images.length > 0 || item.videos.length > 0 || long;
  const stop = (e: React.MouseEvent) => e.stopPropagation();
  return (
    <li
      aria-label={`版本 ${item.number}`}
      aria-current={isHead ? "true" : undefined}
      onClick={onSelect}
      className={`cursor-pointer rounded-lg border p-2 ${isHead ? "border-blue-500" : "border-zinc-200 hover:border-zinc-300 dark:border-zinc-700"}`}
    >
      <div className="flex items-start gap-2">
        <span
          className={`flex h-6 w-6 shrink-0 items-center justify-center rounded-full text-xs font-semibold ${isHead ? "bg-blue-100 text-blue-600 dark:bg-blue-900/50 dark:text-blue-300" : "bg-zinc-100 text-zinc-600 dark:bg-zinc-800 dark:text-zinc-300"}`}
        >
          {item.number}
        </span>
        {item.images.length > 0 ? (
          <img src={item.images[0]} alt="" className="h-12 w-12 shrink-0 rounded object-cover" />
        ) : item.videos.length > 0 ? (
          <button
            type="button"
            aria-label="播放视频"
            className="relative h-12 w-12 shrink-0"
            onClick={(e) => {
              stop(e);
              onPlay();
            }}
          >
            <video src={item.videos[0]} muted preload="metadata" className="h-12 w-12 rounded object-cover" />
            <Play size={16} aria-hidden className="absolute inset-0 m-auto text-white" />
          </button>
        ) : null}
        <div className="min-w-0 flex-1">
          <div className="flex items-center gap-1 text-[10px]">
            <span className={`rounded px-1 py-0.5 font-semibold uppercase ${BADGE[item.type]}`}>
              {item.type}
            </span>
            {item.parentVersion !== undefined && (
              <span className="text-zinc-500">from v{item.parentVersion}</span>
            )}
          </div>
          <p className={`line-clamp-2 text-sm ${isHead ? "font-semibold" : ""}`}>
            {item.summary}
            {item.selectedElementTag && (
              <>
                {" · "}
                <code className="font-mono text-violet-600 dark:text-violet-400">
                  &lt;{item.selectedElementTag}&gt;
                </code>
              </>
            )}
          </p>
        </div>
        {openable && (
          <button
            type="button"
            aria-label={isOpen ? "收起" : "展开"}
            aria-expanded={isOpen}
            className="shrink-0 text-zinc-500"
            onClick={(e) => {
              stop(e);
              onToggle();
            }}
          >
            {isOpen ? <ChevronDown size={16} aria-hidden /> : <ChevronRight size={16} aria-hidden />}
          </button>
        )}
      </div>
      {isOpen && (
        <div className="mt-2 flex flex-col gap-2 text-sm" onClick={stop}>
          {long && <p className="whitespace-pre-wrap break-words">{item.summary}</p>}
          {item.selectedElementTag && (
            <p className="text-xs">
              Target: <code className="font-mono">&lt;{item.selectedElementTag}&gt;</code>
            </p>
          )}
          {item.images.map((url, i) => (
            <img key={i} src={url} alt="" className="max-h-48 rounded object-contain" />
          ))}
          {item.videos.map((url, i) => (
            <video
              key={i}
              ref={i === 0 ? firstVideo : undefined}
              src={url}
              controls
              muted
              className="max-h-48 rounded"
            />
          ))}
        </div>
      )}
    </li>
  );
}
