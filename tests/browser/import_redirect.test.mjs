// node import_redirect.test.mjs BIN FIXTURES OUTDIR: imports the Jekyll and
// the Hugo site of FIXTURES with BIN/prsloom-site, builds each blog, serves
// the output folders on 127.0.0.1 as a host would (a folder's address answers
// with its index.html), and in headless Chromium (Debian's, found on PATH)
// opens each post's old address and checks that its redirect page leads to
// the post. Screenshots go to OUTDIR.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const [bin, fixtures, outDir] = process.argv.slice(2).map((arg) => path.resolve(arg));

function fail(text) {
  console.error(`FAILED: ${text}`);
  process.exitCode = 1;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'prsloom-import-'));
const env = { ...process.env, PATH: `${bin}:${process.env.PATH}` };
const site = path.join(bin, 'prsloom-site');
// source | old address | where it must lead | the post's heading
const cases = [
  ['jekyll', '/jekyll/news/2025/01/29/first-frost.html', /\/jekyll\/2025\/01\/29\/first-frost\.html$/,
   'First frost, and "quiet" hives'],
  ['hugo', '/hugo/2025/02/pruning-day/', /\/hugo\/2025\/02\/pruning\/$/, 'Pruning day'],
  ['hugo', '/hugo/old/blossom/', /\/hugo\/2025\/04\/blossom-time\/$/, 'Blossom'],
];

// /SOURCE/PATH is the file PATH of that blog's output; a folder answers with its index.html.
const server = http.createServer((request, response) => {
  const [, source, ...rest] = decodeURIComponent(new URL(request.url, 'http://x').pathname).split('/');
  let file = path.join(work, source, 'out', ...rest.filter((part) => part !== '..'));
  if (request.url.endsWith('/')) file = path.join(file, 'index.html');
  fs.readFile(file, (error, bytes) => {
    response.writeHead(error ? 404 : 200, { 'Content-Type': file.endsWith('.html') ? 'text/html' : 'application/octet-stream' });
    response.end(error ? 'not found' : bytes);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}`;
fs.mkdirSync(outDir, { recursive: true });
const browser = await chromium.launch({ executablePath: execFileSync('which', ['chromium']).toString().trim() });
try {
  for (const source of ['jekyll', 'hugo']) {
    execFileSync(site, ['import', path.join(fixtures, source), path.join(work, source)], { env });
    execFileSync(site, ['build'], { cwd: path.join(work, source), env });
  }
  const page = await browser.newPage();
  for (const [source, old, target, heading] of cases) {
    await page.goto(base + old, { timeout: 20000 });
    await page.waitForURL(target, { timeout: 20000 });
    const shown = await page.locator('h1').first().innerText();
    if (shown !== heading) fail(`${source} ${old} led to "${shown}"`);
    await page.screenshot({ path: path.join(outDir, `import-${source}-${path.basename(old, '.html')}.png`) });
  }
  console.log('every old address led to its post');
} catch (error) {
  fail(error.message);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
