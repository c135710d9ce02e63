// node serve_blog_reload.mjs PRSLOOM PRSLOOM_MD SERVE SITE SLUG FIGURES.json:
// starts prsloom-serve on a loopback port in SITE, a built blog whose posts
// are SITE/posts/*.md, opens the page of the post SLUG in headless Chromium
// (Debian's, found on PATH), then 10 times adds a sentence to the post's
// Markdown and waits for it to show in the open page, as the browser test
// of prsloom-serve does with a template. Prints the median time from the
// save to the reloaded page and writes every figure to FIGURES.json; the
// post is put back as it was at the end.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const { chromium } = createRequire(new URL('../tests/browser/package.json', import.meta.url))(
  'playwright-core',
);

const [prsloom, markdown, serve, site] = process.argv.slice(2, 6).map((arg) => path.resolve(arg));
const [slug, figuresFile] = process.argv.slice(6);
const Edits = 10;
const StartWithinMs = 300000;  // the first build of a large blog
const ReloadWithinMs = 30000;

function startServer() {
  const child = spawn(serve, ['--port', '0'], {
    cwd: site,
    env: { ...process.env, PRSLOOM: prsloom, PRSLOOM_MD: markdown },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  child.stderr.on('data', (d) => (err += d));
  const ready = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`not watching within ${StartWithinMs} ms`)), StartWithinMs);
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('watching')) {
        clearTimeout(timer);
        resolve(out.split('\n')[0]);
      }
    });
    child.on('exit', (code) => reject(new Error(`prsloom-serve ended with ${code}: ${err}`)));
  });
  return { child, ready, output: () => `${out}\n${err}` };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Waits until the open page shows a paragraph holding `sentence`, looking
// every 10 ms. (A locator's waitFor looks again after 0, 20, 50, 100, 100 and
// then every 500 ms: a reload done 300 ms after the save was seen at 770 ms,
// so every edit came out near 0.8 s, whatever the build took.) While the
// page is being replaced, a look fails and is made again.
async function waitForSentence(page, sentence, withinMs) {
  const deadline = Date.now() + withinMs;
  for (;;) {
    try {
      const shown = await page.evaluate(
        (text) => [...document.querySelectorAll('p')].some((p) => p.textContent.includes(text)),
        sentence,
      );
      if (shown) return;
    } catch {
      // the page is being replaced: look again
    }
    if (Date.now() > deadline) throw new Error(`"${sentence}" not shown within ${withinMs} ms`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

async function stopServer(server) {
  const ended = new Promise((resolve) => server.child.on('exit', (code) => resolve(code)));
  server.child.kill('SIGTERM');
  return Promise.race([ended, new Promise((resolve) => setTimeout(() => resolve('none'), 10000))]);
}

const post = path.join(site, 'posts', `${slug}.md`);
const original = fs.readFileSync(post, 'latin1');
const server = startServer();
const browser = await chromium.launch({
  executablePath: execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
  headless: true,
});
const figures = { posts: fs.readdirSync(path.join(site, 'posts')).filter((n) => n.endsWith('.md')).length };
try {
  const first = new URL(await server.ready);
  if (!['127.0.0.1', '[::1]'].includes(first.hostname)) throw new Error(`not on loopback: ${first}`);
  const page = await browser.newPage();
  await page.goto(new URL(`/out/${slug}.html`, first).href);
  const times = [];
  for (let i = 1; i <= Edits; ++i) {
    const sentence = `The hives were checked again, edit number ${i}.`;
    const start = Date.now();
    fs.writeFileSync(post, `${original}\n${sentence}\n`, 'latin1');
    await waitForSentence(page, sentence, ReloadWithinMs);
    times.push(Date.now() - start);
  }
  figures.editToReloadMs = times;
  figures.medianMs = median(times);
  // The post as it was, built again before the server stops.
  fs.writeFileSync(post, original, 'latin1');
  const last = `edit number ${Edits}.`;
  await page.locator('p', { hasText: last }).waitFor({ state: 'detached', timeout: ReloadWithinMs });
  // What prsloom-serve says each build took, from the change it saw.
  figures.serverBuildMs = [...server.output().matchAll(/built again in (\d+) ms/g)].map((m) => Number(m[1]));
} catch (error) {
  console.error(`FAILED: ${error.message}\n--- server output:\n${server.output()}`);
  process.exitCode = 1;
} finally {
  fs.writeFileSync(post, original, 'latin1');
  await browser.close();
  // A companion ended by signal N exits with 128+N: 143 after SIGTERM.
  const code = await stopServer(server);
  if (code !== 143) {
    console.error(`FAILED: prsloom-serve ended with ${code} after SIGTERM`);
    process.exitCode = 1;
  }
}
if (!process.exitCode) {
  fs.writeFileSync(figuresFile, JSON.stringify(figures, null, 2) + '\n');
  console.log(
    `serve reload, ${figures.posts} posts: median of ${Edits} edits from the saved post to the ` +
      `reloaded page ${figures.medianMs} ms (${figures.editToReloadMs.join(', ')})`,
  );
}
