import * as Switch from "@radix-ui/react-switch";
import type { ReactNode } from "react";
import { Select } from "@/shared/ui/Select";
import { APP_THEME_LABELS, APP_THEMES, AppTheme } from "./appTheme";
import { CapabilityDisplay } from "./CapabilityDisplay";
import { useScreenshotPreviewCapability } from "./capabilities";
import { isEspresso } from "./editorTheme";
import { isSecretSettingField, type Settings, type StoredSettings } from "./settings";
import type { PersistedSetter } from "./usePersistedState";
import { EditorTheme } from "./vocabulary";

export interface SettingsPanelProps {
  settings: StoredSettings;
  setSettings: PersistedSetter<StoredSettings>;
  appTheme: AppTheme;
  setAppTheme: (theme: AppTheme) => void;
  /** "h1" where the panel is the page (the settings page); inside the generator it is a section. */
  titleLevel?: "h1" | "h2";
}

export const SCREENSHOT_ONE_URL = "https://screenshotone.com/?via=pictoloom";

const KEY_HINT = "仅保存在浏览器中，不会上传服务器。可覆盖 .env 配置。";

type TextField =
  | "openAiApiKey"
  | "openAiBaseURL"
  | "anthropicApiKey"
  | "geminiApiKey"
  | "replicateApiKey"
  | "screenshotOneApiKey";

interface TextFieldRow {
  label: string;
  placeholder: string;
  hint: string;
  id: string;
  field: TextField;
}

const API_KEY_ROWS: readonly TextFieldRow[] = [
  {
    label: "OpenAI API 密钥",
    placeholder: "OpenAI API 密钥",
    hint: KEY_HINT,
    id: "openai-api-key",
    field: "openAiApiKey",
  },
  {
    label: "OpenAI Base URL（可选）",
    placeholder: "OpenAI Base URL",
    hint: "不想用默认地址时可替换为代理地址。",
    id: "openai-base-url",
    field: "openAiBaseURL",
  },
  {
    label: "Anthropic API 密钥",
    placeholder: "Anthropic API 密钥",
    hint: KEY_HINT,
    id: "anthropic-api-key",
    field: "anthropicApiKey",
  },
  {
    label: "Gemini API 密钥",
    placeholder: "Gemini API 密钥",
    hint: KEY_HINT,
    id: "gemini-api-key",
    field: "geminiApiKey",
  },
  {
    label: "Replicate API 密钥",
    placeholder: "Replicate API 密钥",
    hint: "仅保存在浏览器中，不会上传服务器。用于图片生成与编辑，可覆盖 .env 配置。",
    id: "replicate-api-key",
    field: "replicateApiKey",
  },
];

const VARIANT_COUNTS = [1, 2, 4] as const;

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-4 border-t border-zinc-200 pt-5 dark:border-zinc-800">
      <h3 className="text-sm font-semibold uppercase tracking-wide text-zinc-500">{title}</h3>
      {children}
    </section>
  );
}

function Row({
  label,
  hint,
  htmlFor,
  children,
}: {
  label: string;
  hint: string;
  htmlFor?: string;
  children: ReactNode;
}) {
  return (
    <div className="flex items-center justify-between gap-6">
      <div className="min-w-0">
        <label htmlFor={htmlFor} className="text-sm font-medium text-zinc-900 dark:text-zinc-100">
          {label}
        </label>
        <p className="text-xs text-zinc-500">{hint}</p>
      </div>
      <div className="shrink-0">{children}</div>
    </div>
  );
}

const inputClass =
  "h-9 w-full rounded-md border border-zinc-300 bg-white px-3 text-sm text-zinc-900 dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-100";

/** The generator's settings form. Every change is stored at once; there is no save button. */
export function SettingsPanel({
  settings,
  setSettings,
  appTheme,
  setAppTheme,
  titleLevel: Title = "h2",
}: SettingsPanelProps) {
  const screenshotPreview = useScreenshotPreviewCapability();
  const change = <K extends keyof Settings>(field: K, value: Settings[K]) =>
    setSettings((old) => ({ ...old, [field]: value }));
  const textOf = (field: TextField) => settings[field] ?? "";
  const variants = settings.numVariants ?? 2;

  // The secret fields are masked.
  const textInput = (row: TextFieldRow) => (
    <input
      id={row.id}
      type={isSecretSettingField(row.field) ? "password" : "text"}
      autoComplete="off"
      spellCheck={false}
      placeholder={row.placeholder}
      aria-label={row.label}
      value={textOf(row.field)}
      onChange={(e) => change(row.field, e.target.value)}
      className={inputClass}
    />
  );

  return (
    <div className="mx-auto flex w-full max-w-2xl flex-col gap-6 p-6 text-zinc-900 dark:text-zinc-100">
      <Title className="text-xl font-semibold">设置</Title>

      <Section title="主题">
        <Row label="应用主题" hint="默认跟随系统，可手动切换浅色/深色">
          <Select
            name="app-theme"
            aria-label="应用主题"
            value={appTheme}
            display={APP_THEME_LABELS[appTheme] ?? APP_THEME_LABELS[AppTheme.SYSTEM]}
            options={APP_THEMES.map((t) => ({ value: t, label: APP_THEME_LABELS[t] }))}
            onChange={(v) => setAppTheme(v as AppTheme)}
          />
        </Row>
        <Row label="代码编辑器主题" hint="修改后需刷新页面生效">
          <Select
            name="editor-theme"
            aria-label="代码编辑器主题"
            value={String(settings.editorTheme ?? "")}
            display={isEspresso(settings.editorTheme) ? "Espresso" : "Cobalt"}
            options={[
              { value: EditorTheme.COBALT, label: "Cobalt" },
              { value: EditorTheme.ESPRESSO, label: "Espresso" },
            ]}
            onChange={(v) => change("editorTheme", v)}
          />
        </Row>
      </Section>

      <Row label="生成方案数" hint="每次生成几个方案，消耗相应点数">
        <Select
          name="num-variants"
          aria-label="生成方案数"
          value={String(variants)}
          display={`${variants} 个方案`}
          options={VARIANT_COUNTS.map((n) => ({ value: String(n), label: `${n} 个方案` }))}
          onChange={(v) => change("numVariants", Number(v))}
        />
      </Row>

      <Section title="API 密钥">
        {API_KEY_ROWS.map((row) => (
          <div key={row.id} className="flex flex-col gap-1">
            <label htmlFor={row.id} className="text-sm font-medium">
              {row.label}
            </label>
            <p className="text-xs text-zinc-500">{row.hint}</p>
            {textInput(row)}
          </div>
        ))}
      </Section>

      <Section title="图片生成">
        <Row label="占位图片" hint="开启后效果更好；想省费用可关闭。" htmlFor="image-generation">
          <Switch.Root
            id="image-generation"
            checked={settings.isImageGenerationEnabled === true}
            onCheckedChange={(checked) => change("isImageGenerationEnabled", checked)}
            className="relative h-6 w-11 rounded-full bg-zinc-300 transition-colors data-[state=checked]:bg-violet-600 dark:bg-zinc-700"
          >
            <Switch.Thumb className="block h-5 w-5 translate-x-0.5 rounded-full bg-white shadow transition-transform data-[state=checked]:translate-x-[22px]" />
          </Switch.Root>
        </Row>
      </Section>

      <Section title="截图预览">
        <CapabilityDisplay screenshotPreview={screenshotPreview} />
      </Section>

      <Section title="网址截图">
        <p className="text-sm text-zinc-600 dark:text-zinc-300">
          想直接输入网址生成（而不是自己截图），需要添加 ScreenshotOne API 密钥。
          <a
            href={SCREENSHOT_ONE_URL}
            target="_blank"
            rel="noopener noreferrer"
            className="text-violet-600 underline dark:text-violet-400"
          >
            每月免费 100 次截图。
          </a>
        </p>
        {textInput({
          label: "ScreenshotOne API 密钥",
          placeholder: "ScreenshotOne API 密钥",
          hint: "",
          id: "screenshot-one-api-key",
          field: "screenshotOneApiKey",
        })}
      </Section>
    </div>
  );
}
