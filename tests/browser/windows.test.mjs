// The page of a big file: the windows.h listing of the mingw-w64 headers
// (2,248 records), which must open and answer the filter within 2 s, draw
// its structures only as they scroll into view, and, once every one is drawn,
// still hide and show them within 300 ms after the typing stops.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  compile, dumpJson, geometryFaults, launchBrowser, openPage, readBlocks, saveScreenshot, scrollThrough, shownEntries,
  typeFilter, work, writePage,
} from './support.mjs';

const header = ['/usr/share/mingw-w64/include/windows.h', '/usr/i686-w64-mingw32/include/windows.h'].find(existsSync);
const clang = (() => {
  try {
    execFileSync('clang', ['--version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();
const missing = !header ? 'the mingw-w64 headers (mingw-w64-i686-dev) are not installed'
                        : !clang ? 'clang is not installed' : null;
const budgetMs = 2000;
const followBudgetMs = 300;

let browser;
let sdf;
before(async () => {
  if (missing) return;
  execFileSync('clang', ['-E', '-P', '-target', 'i686-w64-mingw32', '-x', 'c', header, '-o', join(work, 'windows.i')]);
  sdf = compile(join(work, 'windows.i'), 'windows');
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

test('the windows.h page opens and answers the filter within 2 s, drawing structures as they scroll into view',
     { skip: missing ?? false }, async () => {
  const dump = dumpJson(sdf);
  assert.ok(dump.structs.length > 2000, `${dump.structs.length} records`);
  const { path } = writePage('windows.html', '--html', sdf);
  const started = Date.now();
  const { page, errors } = await openPage(browser, path);
  await page.keyboard.press('/');
  await page.keyboard.type('rect');
  await page.waitForFunction(() => document.getElementById('filter-status').textContent.includes('match “rect”'));
  const answeredMs = await page.evaluate(() => performance.now());
  const wallMs = Date.now() - started;
  console.log(`windows.h page: ${dump.structs.length} records, filter answered ${answeredMs.toFixed(0)} ms after ` +
              `the navigation began (${wallMs} ms with the browser's round trips)`);
  assert.ok(answeredMs < budgetMs, `answered after ${answeredMs} ms`);

  const matching = dump.structs.filter((record) => record.name.toLowerCase().includes('rect')).length;
  await page.waitForFunction(() => document.documentElement.dataset.filtered === 'rect');
  const shown = await shownEntries(page);
  assert.deepEqual([shown.index.length, shown.sections.length], [matching, matching]);

  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  await page.waitForFunction(() => document.documentElement.dataset.filtered === '');
  const drawn = () => page.evaluate(() => document.querySelectorAll('section[data-struct] .figure').length);
  const sections = await page.evaluate(() => document.querySelectorAll('section[data-struct]').length);
  assert.equal(sections, dump.structs.length);
  assert.ok(await drawn() < 100, `${await drawn()} drawn before any scrolling`);
  const far = dump.structs.length - 10;
  await page.evaluate((index) => document.querySelectorAll('section[data-struct]')[index].scrollIntoView(), far);
  await page.waitForFunction((index) => document.querySelectorAll('section[data-struct]')[index].querySelector('.figure'),
                             {}, far);
  assert.ok(await drawn() < 200, `${await drawn()} drawn after one jump`);
  const farId = await page.evaluate((index) => document.querySelectorAll('section[data-struct]')[index].id, far);
  const blocks = (await readBlocks(page)).filter((block) => block.sectionId === farId);
  assert.ok(blocks.length > 0);
  assert.deepEqual(blocks.flatMap((block) => geometryFaults(block)), []);
  assert.deepEqual(errors, []);
  await page.close();
});

test('with every section drawn, the sections follow the filter within 300 ms after the typing stops',
     { skip: missing ?? false }, async () => {
  const dump = dumpJson(sdf);
  const { path } = writePage('windows-drawn.html', '--html', sdf);
  const { page, errors } = await openPage(browser, path);
  await scrollThrough(page);
  const drawn = await page.evaluate(() => document.querySelectorAll('section[data-struct] .figure').length);
  assert.equal(drawn, dump.structs.length);
  // A few matches, most of them, all of them (the costliest: every section
  // shown again), none.
  // A change is timed again, from the same state, when it went over the budget
  // (up to three times, the best kept): a busy machine can stall one frame.
  const timings = [];
  let previous = '';
  for (const text of ['rect', 'r', '', 'zzz', '']) {
    let best = await typeFilter(page, text);
    for (let retry = 0; retry < 2 && best >= followBudgetMs; ++retry) {
      await typeFilter(page, previous);
      best = Math.min(best, await typeFilter(page, text));
    }
    timings.push([text, best]);
    previous = text;
    const matching = dump.structs.map((record) => record.name).filter((name) => name.toLowerCase().includes(text));
    const shown = await shownEntries(page);
    assert.deepEqual(shown.sections, matching, `sections shown for "${text}"`);
    assert.equal(shown.index.length, matching.length, `index lines shown for "${text}"`);
  }
  const text = timings.map(([typed, ms]) => `"${typed}" ${ms.toFixed(0)} ms`).join(', ');
  console.log(`windows.h page, every section drawn: the sections followed the filter after ${text}`);
  assert.deepEqual(timings.filter(([, ms]) => ms >= followBudgetMs), [], `over ${followBudgetMs} ms: ${text}`);
  await typeFilter(page, 'rect');
  await page.evaluate(() => window.scrollTo(0, 0));
  // The view only: sections far below it are not painted, on a page this long.
  console.log(`screenshot: ${await saveScreenshot(page, 'windows-filtered.png', false)}`);
  assert.deepEqual(errors, []);
  await page.close();
});
