// node blog_features.test.mjs PRSLOOM PRSLOOM_MD EXAMPLE OUTDIR: builds a copy
// of the blog example with 25 generated posts (one of them with an old
// address in "aliases:") and, in headless Chromium (Debian's, on PATH), follows
// the index's "Older posts" link to page 2 and back, types a word into the
// search page and sees the matching posts, opens the old address and lands on
// the post through its redirect page, and reads a formula as its TeX.
// Screenshots go to OUTDIR.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [prsloom, md, example, outDir] = process.argv.slice(2).map((arg) => path.resolve(arg));

function fail(text) {
  console.error(`FAILED: ${text}`);
  process.exitCode = 1;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'prsloom-blog-features-'));
const site = path.join(work, 'blog');
fs.cpSync(example, site, { recursive: true });
for (const name of fs.readdirSync(path.join(site, 'posts'))) fs.rmSync(path.join(site, 'posts', name));
for (let i = 1; i <= 25; i++) {
  const n = String(i).padStart(2, '0');
  const words = i % 5 === 0 ? 'propolis and wax' : 'brood and frames';
  const alias = i === 7 ? 'aliases: [/2019/old-notes-7/]\n' : '';
  fs.writeFileSync(
    path.join(site, 'posts', `note-${n}.md`),
    `---\ntitle: Note ${i}\ndate: 2026-02-${n}\ntags: [notes]\n${alias}---\n` +
      `Note ${i} is about ${words}, with $a^${i}$ in it.\n`,
  );
}
fs.mkdirSync(outDir, { recursive: true });
execFileSync(md, ['@prsloom-md.args'], { cwd: site, stdio: ['ignore', 'ignore', 'inherit'] });
execFileSync(prsloom, [], { cwd: site, stdio: ['ignore', 'ignore', 'inherit'] });

const browser = await chromium.launch({
  executablePath: execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
  headless: true,
});
try {
  const page = await browser.newPage({ viewport: { width: 900, height: 640 } });
  const out = (name) => pathToFileURL(path.join(site, 'out', name)).href;
  const titles = async () => (await page.locator('ul.posts li > a').allInnerTexts()).join('|');

  // The index: the ten newest, no "Newer" link, and "Older posts" to page 2.
  await page.goto(out('index.html'));
  if ((await titles()) !== 'Note 25|Note 24|Note 23|Note 22|Note 21|Note 20|Note 19|Note 18|Note 17|Note 16') {
    fail(`index page 1: ${await titles()}`);
  }
  if (await page.locator('.pager a[rel="prev"]').isVisible()) fail('page 1 shows a link to newer posts');
  await page.locator('.pager a[rel="next"]').click();
  await page.waitForURL(/index-2\.html$/, { timeout: 3000 });
  if ((await titles()) !== 'Note 15|Note 14|Note 13|Note 12|Note 11|Note 10|Note 9|Note 8|Note 7|Note 6') {
    fail(`index page 2: ${await titles()}`);
  }
  const where = await page.locator('.pager span').innerText();
  if (where !== 'Page 2 of 3') fail(`page 2 says ${where}`);
  await page.screenshot({ path: path.join(outDir, 'blog-index-page-2.png'), fullPage: true });
  await page.locator('.pager a[rel="prev"]').click();
  await page.waitForURL(/out\/index\.html$/, { timeout: 3000 });

  // The search page: a word finds the posts that hold it, and only those.
  await page.goto(out('search.html'));
  await page.locator('#search-box').fill('propolis');
  await page.waitForFunction(() => document.querySelectorAll('#search-results li').length > 0, null, { timeout: 3000 });
  const found = (await page.locator('#search-results li > a').allInnerTexts()).join('|');
  if (found !== 'Note 25|Note 20|Note 15|Note 10|Note 5') fail(`search for propolis: ${found}`);
  await page.screenshot({ path: path.join(outDir, 'blog-search.png'), fullPage: true });
  await page.locator('#search-results a', { hasText: 'Note 15' }).click();
  await page.waitForURL(/note-15\.html$/, { timeout: 3000 });

  // The formula of a post: its TeX as written, in a math span.
  const tex = await page.locator('span.math.inline').innerText();
  if (tex !== 'a^15') fail(`the math span holds ${tex}`);

  // The old address of note 7 leads to it through its redirect page.
  await page.goto(out('2019/old-notes-7/index.html'));
  await page.waitForURL(/note-07\.html$/, { timeout: 5000 });
  const heading = await page.locator('h1').innerText();
  if (heading !== 'Note 7') fail(`the redirect led to ${heading}`);
  console.log(`pages, search and redirect followed; screenshots in ${outDir}`);
} catch (error) {
  fail(error.message);
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
