export const PRODUCT_NAME = "Orvane AI 管理";
export const PRODUCT_SHORT_NAME = "Orvane AI";
export const DEFAULT_COPYRIGHT = "© 2026 Orvane AI · 维墨科技有限公司";
export const FILING_NUMBER = "沪ICP备2026000000号-1";
