// node blog.test.mjs PRSLOOM PRSLOOM_MD EXAMPLE OUTDIR: builds a copy of the
// blog example as its README says (prsloom-md @prsloom-md.args, then
// prsloom), opens a tag page and a post in headless Chromium (Debian's, found
// on PATH) and checks that the tag page links its posts, that a heading's
// link and a footnote's link each bring their target to the top of the
// window, and that highlighted code is coloured. Screenshots go to OUTDIR.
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

// The distance from the top of the window to the element, in CSS pixels.
async function topOf(page, selector) {
  return page.locator(selector).evaluate((element) => element.getBoundingClientRect().top);
}

// After a click on a link to "#id": the address ends so, and the element is
// at the top of the window (a page scrolled to its end may hold it lower).
async function followsToItsTarget(page, link, id, what) {
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.locator(link).first().click();
  await page.waitForFunction((hash) => location.hash === hash, `#${id}`, { timeout: 3000 });
  const top = await topOf(page, `[id="${id}"]`);
  const room = await page.evaluate(
    () => document.documentElement.scrollHeight - window.innerHeight - window.scrollY,
  );
  if (!(Math.abs(top) < 2 || (room < 2 && top > 0))) fail(`${what}: #${id} is ${top} px down`);
  if ((await page.evaluate(() => window.scrollY)) <= 0) fail(`${what}: the page did not move`);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'prsloom-blog-'));
const site = path.join(work, 'blog');
fs.cpSync(example, site, { recursive: true });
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

  // The tag page: its title, its count, and a link to each of its posts.
  await page.goto(out('tag-spring.html'));
  const heading = await page.locator('h1').innerText();
  if (heading !== 'Tags: spring') fail(`tag page heading: ${heading}`);
  const meta = await page.locator('.meta').innerText();
  if (!meta.startsWith('2 posts')) fail(`tag page count: ${meta}`);
  const posts = await page.locator('ul.posts a').allInnerTexts();
  if (posts.join('|') !== 'Swarm season: a checklist|First inspection of the year') {
    fail(`tag page posts: ${posts.join('|')}`);
  }
  await page.screenshot({ path: path.join(outDir, 'blog-tag-page.png'), fullPage: true });
  await page.locator('ul.posts a', { hasText: 'Swarm season' }).click();
  await page.waitForURL(/swarm-season\.html$/, { timeout: 3000 });

  // The post: its tag links, its table of contents, heading and footnote links.
  await page.goto(out('honey-harvest.html'));
  const tags = await page.locator('.meta a.tag').allInnerTexts();
  if (tags.join('|') !== 'harvest|honey') fail(`post tags: ${tags.join('|')}`);
  const toc = await page.locator('nav.toc a').allInnerTexts();
  if (toc.join('|') !== 'Labels|Working out the price|Bottling') fail(`toc: ${toc.join('|')}`);
  await page.screenshot({ path: path.join(outDir, 'blog-post.png'), fullPage: true });
  await followsToItsTarget(page, 'nav.toc a[href="#bottling"]', 'bottling', 'table of contents');
  await followsToItsTarget(page, 'h2#labels a.anchor', 'labels', 'heading link');
  await followsToItsTarget(page, 'sup.footnote-ref a', 'fn-water', 'footnote link');
  await page.screenshot({ path: path.join(outDir, 'blog-footnote.png') });
  await followsToItsTarget(page, 'a.footnote-backref', 'fnref-water', 'footnote back link');

  // Highlighted code: keywords, strings and comments each have a colour of
  // their own, none that of the plain code around them. A prsloom-md without
  // the highlighting library leaves code plain: skipped, but failed in CI.
  const version = execFileSync(md, ['--version'], { encoding: 'utf8' });
  if (version.includes('code stays plain')) {
    console.log(`no code highlighting in this prsloom-md (${version.trim()}); colours skipped`);
    process.exitCode = process.env.CI === 'true' ? 1 : 77;
    throw new Error('skip');
  }
  const colours = await page.evaluate(() => {
    const colour = (selector) => {
      const element = document.querySelector(selector);
      return element ? getComputedStyle(element).color : null;
    };
    return {
      plain: colour('pre code.language-python'),
      keyword: colour('pre code.language-python .hl-keyword'),
      string: colour('pre code.language-python .hl-string'),
      comment: colour('pre code.language-sh .hl-comment'),
    };
  });
  const kinds = [colours.keyword, colours.string, colours.comment];
  if (kinds.some((c) => c === null || c === colours.plain) || new Set(kinds).size !== 3) {
    fail(`code colours: ${JSON.stringify(colours)}`);
  }
  await page.locator('pre code.language-python').scrollIntoViewIfNeeded();
  await page.locator('pre code.language-python').screenshot({ path: path.join(outDir, 'blog-code.png') });
  console.log(`code colours ${JSON.stringify(colours)}; screenshots in ${outDir}`);
} catch (error) {
  if (error.message !== 'skip') fail(error.message);
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
