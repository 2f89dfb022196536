import { expect, KEY_FIELDS, KEYS, test, TEST_SETTINGS } from "../fixtures";

test.beforeEach(async ({ storage, settingsPanel }) => {
  await storage.seed({ setting: TEST_SETTINGS });
  await settingsPanel.open();
});

test("API keys are stored sealed, shown again after a reload and sent in the clear", async ({
  page,
  backend,
  settingsPanel,
  generator,
}) => {
  await settingsPanel.enterKeys();
  await settingsPanel.field("openai-base-url").fill("https://proxy.e2e.test/v1");
  await expect
    .poll(async () => (await settingsPanel.stored()).openAiBaseURL)
    .toBe("https://proxy.e2e.test/v1");

  const raw = await page.evaluate(() => localStorage.getItem("setting") ?? "");
  for (const { value } of Object.values(KEYS)) expect(raw).not.toContain(value);

  await page.reload();
  for (const { id, value } of Object.values(KEYS)) await expect(settingsPanel.field(id)).toHaveValue(value);

  await backend.queueScenario({ preset: "two-options" });
  await generator.open();
  await generator.generateFromText("A page that needs the keys");
  const [socket] = await backend.waitForSockets(1);
  // The stand-in logs only the length of a secret: the plain key's, not that of its ciphertext.
  for (const field of KEY_FIELDS) {
    expect(socket.request?.[field], field).toBe(`[redacted: ${KEYS[field].value.length} chars]`);
  }
  expect(socket.request?.openAiBaseURL).toBe("https://proxy.e2e.test/v1");
});

test("with the protection key gone the fields are empty and nothing undecryptable is sent", async ({
  page,
  backend,
  settingsPanel,
  generator,
}) => {
  await settingsPanel.enterKeys();
  await settingsPanel.dropProtectionKey();
  await page.reload();

  for (const { id } of Object.values(KEYS)) await expect(settingsPanel.field(id)).toHaveValue("");
  await expect(settingsPanel.select("生成方案数")).toHaveText(/2 个方案/);

  await backend.queueScenario({ preset: "two-options" });
  await generator.open();
  await generator.generateFromText("A page without keys");
  const [socket] = await backend.waitForSockets(1);
  for (const field of KEY_FIELDS) expect(socket.request, field).not.toHaveProperty(field);
  expect(JSON.stringify(socket.request)).not.toContain("enc:v1:");
  expect(socket.request).toMatchObject({ isTermOfServiceAccepted: true, numVariants: 2 });
});
