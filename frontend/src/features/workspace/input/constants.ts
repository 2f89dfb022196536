/** Images per create; also the count limit of one drop. */
export const MAX_SCREENSHOTS = 5;
/** The largest file the upload tab takes: 20 MiB. */
export const MAX_FILE_BYTES = 20 * 1024 * 1024;

/** Accepted by MIME type or by file-name ending: either suffices. */
export const UPLOAD_ACCEPT = {
  "image/png": [".png"],
  "image/jpeg": [".jpeg"],
  "image/jpg": [".jpg"],
  "video/quicktime": [".mov"],
  "video/mp4": [".mp4"],
  "video/webm": [".webm"],
};

export const IMPORT_ACCEPT = { "text/html": [".html", ".htm"] };

export function isVideoFile(file: File): boolean {
  return file.type.startsWith("video/") || /\.(mp4|mov|webm)$/i.test(file.name);
}

export const TEXT_EXAMPLES = [
  "面向环保护肤品的电商首页：商品网格、用户评价、订阅功能",
  "产品设计师的作品集网站：案例展示、流程步骤、联系方式",
  "移动健身 App 仪表盘：训练计划、进度环、快速开始按钮",
  "音乐流媒体应用：正在播放、推荐歌单、最近收听",
] as const;

export const TEXTS = {
  tooLarge: "单个文件超过 20MB 限制。",
  invalidType: "不支持的文件类型，请使用 PNG、JPG、MP4、MOV 或 WebM。",
  tooMany: (n: number) => `最多上传 ${n} 张截图。`,
  mixed: (n: number) => `只能上传一个视频，或最多 ${n} 张截图（两者不能混用）。`,
  limitReached: (n: number) => `已达到 ${n} 张截图上限，请先删除一张再添加。`,
  partial: (n: number, k: number) => `为不超过 ${n} 张截图上限，仅添加 ${k} 张。`,
  readFailed: "读取文件失败。",
  recordingStartFailed: "Could not start screen recording",
  recordingMissing: "录屏不存在，请重试。",
  recordingProcessFailed: "录屏处理失败，请重新录制。",
  recordingAsking: "正在等待桌面选择要录制的屏幕或窗口…",
  noScreenshotKey: "请在设置中添加 ScreenshotOne API key。也可以直接在「上传截图」标签页上传截图。",
  emptyUrl: "请输入网址",
  fileUrl: "不支持对 file:// 网址截图。如需导入本地文件，请使用「导入代码」标签页。",
  figmaLink: "不支持直接导入 Figma 链接。请对设计截图或导出画板为图片后，使用「上传截图」标签页。",
  figmaWarning: "不支持直接导入 Figma。请导出画板为图片后，使用「上传截图」标签页。",
  captureFailed: "截图失败，请查看控制台了解详情。",
  emptyDescription: "请输入界面描述",
  emptyCode: "请先粘贴代码",
  noStack: "请选择技术栈",
} as const;

/** Toasts that stay 6 seconds instead of the default. */
export const LONG_TOAST_MS = 6000;
