import { paths } from "@/shared/paths";

export interface CarouselSlide {
  tag: string;
  h: string;
  highlight: string;
  d: string;
  feats: string[];
  price: string;
  cta: string;
  href: string;
  block: string;
  bar: string;
  visual: string;
  name: string;
  sub: string;
  logo: string;
  tile: "accent" | "ink" | "stone";
}

export const CAROUSEL_INTERVAL_MS = 5000;

export const TILE_COLORS: Record<CarouselSlide["tile"], string> = {
  accent: "#5B3DF5",
  ink: "#18181B",
  stone: "#71717A",
};

// Slides 2 and 3 are sister products of the same company; their sites live outside the program.
export const CAROUSEL_SLIDES: readonly CarouselSlide[] = [
  {
    tag: "ORVANE AI · TOOL 01",
    h: "Orvane 图片转代码",
    highlight: "把设计稿直接变成代码",
    d: "截图、录屏视频或一句文字描述，即可生成可运行的生产级代码。一次出多个方案对比挑选，点击画面即可局部修改。",
    feats: ["截图生成", "视频生成", "文字描述生成", "多方案对比", "点击改图"],
    price: "图片按方案扣点 · 视频 10 点/次",
    cta: "立即使用",
    href: paths.generator,
    block: "截图 → 代码",
    bar: "#5B3DF5",
    visual: "#F4F4F0",
    name: "Orvane 图片转代码",
    sub: "PICTOLOOM",
    logo: "P",
    tile: "accent",
  },
  {
    tag: "ORVANE AI · TOOL 02",
    h: "Orvane 密钥织机",
    highlight: "所有密码，一把钥匙",
    d: "端到端加密保存网站密码、银行卡与安全笔记，多设备同步，自动填充登录表单，泄露风险实时提醒。",
    feats: ["端到端加密", "多设备同步", "自动填充", "泄露提醒"],
    price: "个人版免费 · 家庭版 8 元/月",
    cta: "了解详情",
    href: "https://keyweft.orvane.example/",
    block: "密码 → 保险箱",
    bar: "#18181B",
    visual: "#F1F1EE",
    name: "Orvane 密钥织机",
    sub: "KEYWEFT",
    logo: "K",
    tile: "ink",
  },
  {
    tag: "ORVANE AI · TOOL 03",
    h: "Orvane 智能体任务台",
    highlight: "让 AI 智能体替你跑完流程",
    d: "把重复的多步骤工作交给智能体：拆解任务、排期执行、失败重试，每一步都有记录可查，随时人工接管。",
    feats: ["任务拆解", "定时执行", "失败重试", "过程可追溯"],
    price: "按执行步数扣点 · 新用户赠 50 点",
    cta: "了解详情",
    href: "https://agentwarp.orvane.example/",
    block: "任务 → 智能体",
    bar: "#71717A",
    visual: "#F4F4F2",
    name: "Orvane 智能体任务台",
    sub: "AGENTWARP",
    logo: "A",
    tile: "stone",
  },
];
