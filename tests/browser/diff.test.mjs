// The diff page of sdfdump --html --diff in a real browser: the two versions of
// the README's layout.h, and two unrelated files for added and removed records.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { join } from 'node:path';
import {
  compile, geometryFaults, launchBrowser, openPage, readBlocks, repo, saveScreenshot, scrollThrough, sdfdumpRun, writePage,
} from './support.mjs';

const headers = join(repo, 'tests/e2e/sdfdump/headers');
const fixtures = join(repo, 'tests/browser/fixtures');

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// The member marks the page must carry, from sdfdump --diff --json: for each
// structure change and side, the members and their change, in record order of
// that side.
function expectedMarks(oldSdf, newSdf) {
  const diff = JSON.parse(sdfdumpRun('--diff', '--json', oldSdf, newSdf).stdout);
  const dumps = { old: JSON.parse(sdfdumpRun('--json', oldSdf).stdout), new: JSON.parse(sdfdumpRun('--json', newSdf).stdout) };
  const marks = [];
  for (const change of diff.structs) {
    for (const side of ['old', 'new']) {
      if ((change.change === 'added' && side === 'old') || (change.change === 'removed' && side === 'new')) continue;
      const records = dumps[side].structs.filter((record) => record.name === change.name);
      const record = records[change.occurrence - 1];
      const seen = new Map();
      for (const member of record.members) {
        const occurrence = (seen.get(member.name) || 0) + 1;
        seen.set(member.name, occurrence);
        const found = change.change === 'changed'
          ? change.members.find((m) => m.name === member.name && m.occurrence === occurrence)
          : { change: change.change };
        if (found) marks.push([change.name, side, member.name, found.change]);
      }
    }
  }
  return { diff, marks };
}

// The marks the page carries: every member block with data-change.
function pageMarks(blocks) {
  return blocks.filter((block) => block.change).map((block) => [block.struct, block.side, block.member, block.change]);
}

describe('the diff of the two versions of layout.h', () => {
  let page;
  let errors;
  let blocks;
  let expected;
  before(async () => {
    const oldSdf = compile(join(headers, 'v1/layout.h'), 'v1');
    const newSdf = compile(join(headers, 'v2/layout.h'), 'v2');
    expected = expectedMarks(oldSdf, newSdf);
    const { path, status } = writePage('layout-diff.html', '--html', '--diff', oldSdf, newSdf);
    assert.equal(status, 1, 'the layouts differ');
    ({ page, errors } = await openPage(browser, path));
    await scrollThrough(page);
    blocks = await readBlocks(page);
  });
  after(async () => {
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('one section per changed structure, with the counts at the top', async () => {
    const sections = await page.$$eval('section[data-change]', (nodes) =>
      nodes.map((node) => [node.dataset.struct, node.dataset.change, node.id]));
    assert.deepEqual(sections, expected.diff.structs.map((change) => [change.name, change.change, change.name]));
    const links = await page.$$eval('#index-list a', (nodes) => nodes.map((node) => node.getAttribute('href')));
    assert.deepEqual(links, ['#_POINT', '#_RECORD']);
    const summary = await page.$eval('#page-summary', (node) => node.textContent);
    assert.equal(summary, 'Structures: 2 changed, 0 added, 0 removed, 0 unchanged. Types: 3 changed, 0 added, 0 removed.');
  });

  test('exactly the changed members are highlighted, in the old and the new picture side by side', () => {
    assert.deepEqual(pageMarks(blocks), expected.marks);
    assert.deepEqual(pageMarks(blocks), [
      ['_POINT', 'old', 'y', 'changed'], ['_POINT', 'new', 'z', 'added'], ['_POINT', 'new', 'y', 'changed'],
      ['_RECORD', 'old', 'wKind', 'changed'], ['_RECORD', 'old', 'cb', 'changed'], ['_RECORD', 'old', 'ptOrigin', 'changed'],
      ['_RECORD', 'new', 'wKind', 'changed'], ['_RECORD', 'new', 'cb', 'changed'], ['_RECORD', 'new', 'ptOrigin', 'changed'],
    ]);
    const unmarked = blocks.filter((block) => !block.change).map((block) => [block.struct, block.side, block.member]);
    assert.deepEqual(unmarked, [['_POINT', 'old', 'x'], ['_POINT', 'new', 'x']]);
  });

  test('both pictures are drawn to scale: every block where its offset and size say', () => {
    assert.deepEqual(blocks.flatMap((block) => geometryFaults(block)), []);
    const y = blocks.filter((block) => block.member === 'y')
      .map((block) => [block.side, block.offset, block.pieces[0].from.toFixed(2)]);
    assert.deepEqual(y, [['old', 4, '4.00'], ['new', 8, '8.00']]);
  });

  test('the changed fields are named in the table and the tip', async () => {
    const row = await page.$eval('section[data-struct="_RECORD"] [data-side="new"] tr.c-changed:last-child',
                                 (node) => node.lastElementChild.textContent);
    assert.equal(row, 'changed: offset 6 (0x6) → 8 (0x8), size 8 → 12');
    await page.hover('section[data-struct="_POINT"] [data-side="new"] [data-member="y"]');
    assert.match(await page.$eval('#member-tip', (node) => node.innerText), /changed: offset 4 \(0x4\) → 8 \(0x8\)/);
    const types = await page.$$eval('#type-changes tbody tr', (rows) => rows.map((tr) => tr.dataset.type + ' ' + tr.dataset.change));
    assert.deepEqual(types, ['WORD changed', 'POINT changed', 'RECORD changed']);
  });

  test('a screenshot of the diff page is kept', async () => {
    await page.evaluate(() => window.scrollTo(0, 0));
    console.log(`screenshot: ${await saveScreenshot(page, 'diff-page.png')}`);
  });
});

// The parts of the member tables of a diff page that lie outside their side
// (the side scrolls them out of view), at the page's width.
function overflowingTables(page) {
  return page.evaluate(() => [...document.querySelectorAll('.side')].flatMap((side) => {
    const edge = side.getBoundingClientRect().right + 0.5;
    const table = side.querySelector('table.members');
    const last = table.querySelector('thead th:last-child');
    const faults = [];
    if (side.scrollWidth > side.clientWidth + 0.5) faults.push(`scrolls ${side.scrollWidth} > ${side.clientWidth}`);
    if (last.getBoundingClientRect().right > edge) faults.push(`column ${last.textContent} past the edge`);
    return faults.map((fault) => `${side.closest('section').dataset.struct} ${side.dataset.side}: ${fault}`);
  }));
}

describe('the diff of a record whose table has every column', () => {
  test('at 1,400 and 1,920 px wide every member table fits its side, its Change column in view', async () => {
    const oldSdf = compile(join(fixtures, 'wide/v1/wide.h'), 'wide-v1');
    const newSdf = compile(join(fixtures, 'wide/v2/wide.h'), 'wide-v2');
    const { page, errors } = await openPage(browser, writePage('wide.html', '--html', '--diff', oldSdf, newSdf).path);
    await scrollThrough(page);
    const heads = await page.$$eval('[data-side="new"] table.members thead th', (cells) => cells.map((cell) => cell.textContent));
    assert.deepEqual(heads, ['Offset', 'Hex', 'Size', 'Name', 'Type', 'Kind', 'Pointer kind / depth', 'Bits', 'Elements',
                             'Change'], 'every column is shown');
    for (const width of [1400, 1920]) {
      await page.setViewport({ width, height: 1000 });
      assert.deepEqual(await overflowingTables(page), [], `at ${width} px`);
    }
    await page.setViewport({ width: 1400, height: 1000 });
    console.log(`screenshot: ${await saveScreenshot(page, 'diff-wide-page.png')}`);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('the diff of unrelated files', () => {
  test('added and removed structures: all their members marked, the unchanged one folded away', async () => {
    const oldSdf = compile(join(headers, 'shapes.h'), 'shapes');
    const newSdf = compile(join(fixtures, 'kinds.h'), 'kinds');
    const expected = expectedMarks(oldSdf, newSdf);
    const { page, errors } = await openPage(browser, writePage('unrelated.html', '--html', '--diff', oldSdf, newSdf).path);
    await scrollThrough(page);
    const blocks = await readBlocks(page);
    assert.deepEqual(pageMarks(blocks), expected.marks);
    const changes = new Set(expected.marks.map((mark) => mark[3]));
    assert.deepEqual([...changes].sort(), ['added', 'removed']);
    assert.deepEqual(blocks.flatMap((block) => geometryFaults(block)), []);
    const folded = await page.$eval('#unchanged-structures', (node) => [node.open, node.querySelector('summary').textContent,
                                                             node.querySelector('ul').textContent]);
    assert.deepEqual(folded, [false, '1 unchanged structure (folded away)', '_POINT']);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('equal files: status 0, the page says so and draws no change', async () => {
    const sdf = compile(join(headers, 'v1/layout.h'), 'equal');
    const { path, status } = writePage('equal.html', '--html', '--diff', sdf, sdf);
    assert.equal(status, 0);
    const { page, errors } = await openPage(browser, path);
    const shown = await page.evaluate(() => [document.getElementById('page-summary').textContent,
                                             document.querySelectorAll('section[data-change]').length]);
    assert.deepEqual(shown, ['The two files have the same layouts. Structures: 0 changed, 0 added, 0 removed, 2 unchanged. ' +
                             'Types: 0 changed, 0 added, 0 removed.', 0]);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
