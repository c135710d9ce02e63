// node site_static.test.mjs BIN OUTDIR: makes a small site with prsloom-site
// new, adds a style sheet in static/ that colours the page's heading, starts
// `prsloom-site serve` on a free loopback port, opens the first page in
// headless Chromium (Debian's, found on PATH) and checks that the copied
// style sheet applies and that an edit of it in static/ reaches the open page
// without a reload by hand. A screenshot goes to OUTDIR.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const [bin, outDir] = process.argv.slice(2);
const site = path.join(bin, 'prsloom-site');
const ReloadWithinMs = 5000;

function fail(text) {
  console.error(`FAILED: ${text}`);
  process.exitCode = 1;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'prsloom-site-browser-'));
const folder = path.join(work, 'site');
execFileSync(site, ['new', folder]);
// The header of the small site links its own style sheet; this one is added.
const header = path.join(folder, 'header.tpl');
const headerText = fs.readFileSync(header, 'latin1');
if (!headerText.includes('</head>')) throw new Error('header.tpl has no </head>');
fs.writeFileSync(
  header,
  headerText.replace('</head>', '<link rel="stylesheet" href="extra/look.css">\n</head>'),
  'latin1',
);
const sheet = path.join(folder, 'static', 'extra', 'look.css');
fs.mkdirSync(path.dirname(sheet), { recursive: true });
// A caret in a selector: prsloom would read it as a reference; static/ keeps it.
const look = (colour) => `a[href^="http"], h1 { color: ${colour}; }\n`;
fs.writeFileSync(sheet, look('rgb(0, 128, 0)'));

const server = spawn(site, ['serve', '--port', '0'], {
  cwd: folder,
  env: { ...process.env, PATH: `${bin}:${process.env.PATH}` },
  stdio: ['ignore', 'pipe', 'pipe'],
  detached: true,
});
let out = '';
let err = '';
server.stderr.on('data', (d) => (err += d));
const ready = new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error(`no URL within 10 s: ${out} ${err}`)), 10000);
  server.stdout.on('data', (d) => {
    out += d;
    if (out.includes('watching')) {
      clearTimeout(timer);
      resolve(out.split('\n')[0]);
    }
  });
  server.on('exit', (code) => reject(new Error(`prsloom-site serve ended with ${code}: ${err}`)));
});

const browser = await chromium.launch({
  executablePath: execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
  headless: true,
});
try {
  const url = await ready;
  const page = await browser.newPage({ viewport: { width: 900, height: 640 } });
  await page.goto(url);
  const colour = () => page.locator('h1').evaluate((h) => getComputedStyle(h).color);
  if ((await colour()) !== 'rgb(0, 128, 0)') fail(`the copied sheet does not apply: ${await colour()}`);
  fs.writeFileSync(sheet, look('rgb(200, 0, 0)'));
  await page.waitForFunction(
    () => getComputedStyle(document.querySelector('h1')).color === 'rgb(200, 0, 0)',
    null,
    { timeout: ReloadWithinMs },
  );
  fs.mkdirSync(outDir, { recursive: true });
  await page.screenshot({ path: path.join(outDir, 'site-static-after.png') });
} catch (error) {
  fail(`${error.message}\n--- server output:\n${out}\n${err}`);
} finally {
  await browser.close();
  const ended = new Promise((resolve) => server.on('exit', (code) => resolve(code)));
  process.kill(-server.pid, 'SIGTERM');
  const code = await Promise.race([ended, new Promise((r) => setTimeout(() => r('none'), 10000))]);
  if (code !== 143) fail(`prsloom-site serve ended with ${code} after SIGTERM`);
  fs.rmSync(work, { recursive: true, force: true });
}
if (process.exitCode !== 1) console.log('an edit in static/ reached the open page');
