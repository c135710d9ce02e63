// node serve_reload.test.mjs PRSLOOM SERVE EXAMPLE OUTDIR: starts prsloom-serve
// on a copy of the example site on a free loopback port, opens the first page
// in headless Chromium (Debian's, found on PATH) and checks that an edit of
// header.tpl shows in the open page within 3 s without a manual reload, that a
// broken template brings the overlay with the error and a mended one the page
// back, and that the median of 10 edit-to-reload times is under 300 ms. The
// screenshots and the figures go to OUTDIR.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const [prsloom, serve, example, outDir] = process.argv.slice(2).map((arg) => path.resolve(arg));
const ReloadWithinMs = 3000;
const MedianUnderMs = 300;
const Edits = 10;
let overlayText = '';  // what the overlay of the broken build showed

function fail(text) {
  console.error(`FAILED: ${text}`);
  process.exitCode = 1;
}

function startServer(site) {
  const child = spawn(serve, ['--port', '0', '/c1'], {
    cwd: site,
    env: { ...process.env, PRSLOOM: prsloom },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  child.stderr.on('data', (d) => (err += d));
  const ready = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no URL within 10 s: ${out} ${err}`)), 10000);
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('watching')) {
        clearTimeout(timer);
        resolve(out.split('\n')[0]);
      }
    });
    child.on('exit', (code) => reject(new Error(`prsloom-serve ended with ${code}: ${err}`)));
  });
  return { child, ready, output: () => out, errors: () => err };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'prsloom-browser-'));
const site = path.join(work, 'site');
fs.cpSync(example, site, { recursive: true });
fs.mkdirSync(outDir, { recursive: true });
const header = path.join(site, 'header.tpl');
const footer = path.join(site, 'footer.tpl');
const original = fs.readFileSync(header, 'latin1');
const tagline = '<p class="tagline">^tagline^</p>';
if (!original.includes(tagline)) throw new Error('header.tpl has no tagline line to edit');
const withTagline = (text) => original.replace(tagline, `<p class="tagline">${text}</p>`);

const server = startServer(site);
const browser = await chromium.launch({
  executablePath: execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
  headless: true,
});
const figures = {};
try {
  const url = await server.ready;
  if (!/^http:\/\/127\.0\.0\.1:\d+\/out\/index\.html$/.test(url)) fail(`first line ${url}`);
  const page = await browser.newPage({ viewport: { width: 900, height: 640 } });
  await page.goto(url);
  const title = await page.locator('h1').innerText();
  const name = await page.locator('.site-name').innerText();
  if (title !== 'Welcome' || name !== 'Velmora Tea Club') fail(`page text: ${title} / ${name}`);
  await page.screenshot({ path: path.join(outDir, 'serve-before.png') });

  // One edit, seen in the open page without a reload by hand.
  let start = Date.now();
  fs.writeFileSync(header, withTagline('Edited while the page was open'), 'latin1');
  await page
    .locator('.tagline', { hasText: 'Edited while the page was open' })
    .waitFor({ timeout: ReloadWithinMs });
  figures.firstReloadMs = Date.now() - start;
  await page.screenshot({ path: path.join(outDir, 'serve-after.png') });

  // A broken template: the overlay names the error; mended: the page is back.
  const footerText = fs.readFileSync(footer, 'latin1');
  fs.writeFileSync(footer, footerText + '^no_such_var^', 'latin1');
  const overlay = page.locator('#prsloom-serve-overlay');
  await overlay.waitFor({ timeout: ReloadWithinMs });
  const shown = await overlay.innerText();
  overlayText = shown;
  if (!shown.includes('footer.tpl: Undeclared var (no_such_var)')) fail(`overlay: ${shown}`);
  // prsloom's explanation of the stop comes with the log line.
  if (!shown.includes('"no_such_var" is not a declared variable')) fail(`overlay: ${shown}`);
  await page.screenshot({ path: path.join(outDir, 'serve-failed.png') });
  fs.writeFileSync(footer, footerText, 'latin1');
  await overlay.waitFor({ state: 'detached', timeout: ReloadWithinMs });
  await page.locator('h1', { hasText: 'Welcome' }).waitFor({ timeout: ReloadWithinMs });
  await page.screenshot({ path: path.join(outDir, 'serve-mended.png') });

  // The time from a saved template to the reloaded page.
  const times = [];
  for (let i = 1; i <= Edits; ++i) {
    const marker = `Edit number ${i}`;
    start = Date.now();
    fs.writeFileSync(header, withTagline(marker), 'latin1');
    await page.locator('.tagline', { hasText: marker }).waitFor({ timeout: ReloadWithinMs });
    times.push(Date.now() - start);
  }
  figures.editToReloadMs = times;
  figures.medianMs = median(times);
  if (figures.medianMs >= MedianUnderMs) fail(`median edit-to-reload ${figures.medianMs} ms`);
  // The terminal shows what the overlay showed, and nothing else.
  const unexpected = server
    .errors()
    .split('\n')
    .filter((line) => line.trim() !== '' && !/^prsloom-serve: prsloom ended with status \d+$/.test(line))
    .filter((line) => !overlayText.includes(line.trim()));
  if (unexpected.length > 0) fail(`standard error: ${server.errors()}`);
} catch (error) {
  fail(`${error.message}\n--- server output:\n${server.output()}\n${server.errors()}`);
} finally {
  await browser.close();
  const ended = new Promise((resolve) => server.child.on('exit', (code) => resolve(code)));
  server.child.kill('SIGTERM');
  const code = await Promise.race([ended, new Promise((r) => setTimeout(() => r('none'), 10000))]);
  // 128 + 15, as a shell reports a SIGTERM.
  if (code !== 143) fail(`prsloom-serve ended with ${code} after SIGTERM`);
  fs.rmSync(work, { recursive: true, force: true });
}
fs.writeFileSync(path.join(outDir, 'serve-browser.json'), JSON.stringify(figures, null, 2) + '\n');
console.log(
  `first reload ${figures.firstReloadMs} ms; median of ${Edits} edits ` +
    `${figures.medianMs} ms (${(figures.editToReloadMs || []).join(', ')}); ` +
    `screenshots in ${outDir}`,
);
