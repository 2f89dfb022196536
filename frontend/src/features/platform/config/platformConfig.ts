import { sendJson } from "@/shared/api/http";
import { PLATFORM_BASE_URL, withPlatformTimeLimit } from "@/shared/account";
import { DEFAULT_COPYRIGHT, FILING_NUMBER } from "@/shared/constants";
import type { ToolIcon } from "./toolIcon";
import { isPlainObject } from "@/shared/lib/guards";

export type ToolStatus = "online" | "coming-soon";

export interface ToolEntry {
  id: string;
  name: string;
  description: string;
  features: string[];
  icon: ToolIcon | string;
  iconColor: string;
  path: string;
  status: ToolStatus;
  priceNote: string;
  buttonText?: string;
  sort: number;
  launchedAt?: string;
  cardHeight?: number;
}

export interface PlatformConfig {
  banner: { title: string; subtitle: string };
  tools: ToolEntry[];
  comingSoon: { title: string; subtitle: string };
  footer: { copyright: string; icp: string };
  layout: { sidebarWidth: number; bannerHeight: number; gridColumns: number; cardGap: number };
}

/** What the platform service sends: the configuration under `config`, in whatever state it was stored. */
export interface PlatformConfigEnvelope {
  config?: unknown;
}

export const CONFIG_CACHE_KEY = "orvane-cloud-config-v2";
export const CONFIG_PATH = "/api/platform/config";

export const DEFAULT_TOOL: ToolEntry = {
  id: "pictoloom",
  name: "Orvane 图片转代码",
  description: "把设计稿截图、录屏视频或文字描述直接变成可运行的生产级代码，一次生成多个方案对比挑选。",
  features: ["截图生成", "视频生成", "文字描述生成", "多方案对比", "点击改图"],
  icon: "image",
  iconColor: "#197BEB",
  path: "/tools/pictoloom",
  status: "online",
  priceNote: "图片按方案扣点 · 视频 10 点/次",
  sort: 1,
  launchedAt: "2026-08-01",
};

export const DEFAULT_PLATFORM_CONFIG: PlatformConfig = deepFreeze({
  banner: {
    title: "Orvane AI 管理 · 工具平台",
    subtitle: "一个账号，畅用全部 AI 工具。点数通用，月卡更划算。",
  },
  tools: [DEFAULT_TOOL],
  comingSoon: { title: "更多工具", subtitle: "Orvane AI 将持续上架新工具" },
  footer: { copyright: DEFAULT_COPYRIGHT, icp: FILING_NUMBER },
  layout: { sidebarWidth: 200, bannerHeight: 116, gridColumns: 2, cardGap: 16 },
});

// The defaults are shared by every caller; freezing them turns a stray edit into a loud error.
function deepFreeze<T>(value: T): T {
  if (typeof value === "object" && value !== null) {
    Object.values(value).forEach(deepFreeze);
    Object.freeze(value);
  }
  return value;
}

function overlay<T extends object>(defaults: T, raw: unknown): T {
  return isPlainObject(raw) ? ({ ...defaults, ...pick(raw, Object.keys(defaults)) } as T) : { ...defaults };
}

/** Only the fields the defaults know; every one present in raw wins, null included. */
function pick(raw: Record<string, unknown>, keys: string[]) {
  return Object.fromEntries(keys.filter((key) => key in raw).map((key) => [key, raw[key]]));
}

/**
 * A complete configuration from whatever the service or the cache held: each object overlaid field
 * by field on the defaults, tools taken as they are unless the list is missing or empty.
 */
export function normalizePlatformConfig(raw?: unknown): PlatformConfig {
  const source = isPlainObject(raw) ? raw : {};
  const tools =
    Array.isArray(source.tools) && source.tools.length > 0 ? source.tools : DEFAULT_PLATFORM_CONFIG.tools;
  return {
    banner: overlay(DEFAULT_PLATFORM_CONFIG.banner, source.banner),
    tools: tools as ToolEntry[],
    comingSoon: overlay(DEFAULT_PLATFORM_CONFIG.comingSoon, source.comingSoon),
    footer: overlay(DEFAULT_PLATFORM_CONFIG.footer, source.footer),
    layout: overlay(DEFAULT_PLATFORM_CONFIG.layout, source.layout),
  };
}

export interface LoadedPlatformConfig {
  config: PlatformConfig;
  /** True only when this call took the configuration from the platform service. */
  fromService: boolean;
}

let memoryCopy: PlatformConfig | null = null;

/** A cache that does not parse is dropped, so it cannot fail every later start too. */
function readCache(): PlatformConfig | null {
  let text: string | null;
  try {
    text = localStorage.getItem(CONFIG_CACHE_KEY);
  } catch {
    return null;
  }
  if (text === null) return null;
  try {
    return normalizePlatformConfig(JSON.parse(text));
  } catch {
    try {
      localStorage.removeItem(CONFIG_CACHE_KEY);
    } catch {
      // Nothing more to do: the next start reads the same unreadable text and drops it again.
    }
    return null;
  }
}

function writeCache(config: PlatformConfig) {
  try {
    localStorage.setItem(CONFIG_CACHE_KEY, JSON.stringify(config));
  } catch {
    // A full or refused storage only loses the fallback for the next start.
  }
}

async function fetchEnvelope(): Promise<{ ok: true; body: unknown } | { ok: false }> {
  try {
    return await withPlatformTimeLimit(async (signal) => {
      const response = await sendJson(PLATFORM_BASE_URL + CONFIG_PATH, {
        cache: "no-store",
        credentials: "omit",
        signal,
      });
      if (!response.ok) return { ok: false } as const;
      return { ok: true, body: JSON.parse(await response.text()) as unknown } as const;
    });
  } catch {
    return { ok: false };
  }
}

/**
 * The configuration for this page: the memory copy unless forced, else the service's, else the
 * cache's, else the defaults. Never fails.
 */
export async function loadPlatformConfig(force = false): Promise<LoadedPlatformConfig> {
  if (memoryCopy !== null && !force) return { config: memoryCopy, fromService: false };

  const answer = await fetchEnvelope();
  if (answer.ok) {
    const envelope: PlatformConfigEnvelope = isPlainObject(answer.body) ? answer.body : {};
    const config = normalizePlatformConfig(envelope.config);
    memoryCopy = config;
    writeCache(config);
    return { config, fromService: true };
  }

  const cached = readCache();
  if (cached !== null) {
    memoryCopy = cached;
    return { config: cached, fromService: false };
  }
  return { config: DEFAULT_PLATFORM_CONFIG, fromService: false };
}

/** Forgets the memory copy, as a new start of the page does. */
export function resetPlatformConfigMemory() {
  memoryCopy = null;
}
