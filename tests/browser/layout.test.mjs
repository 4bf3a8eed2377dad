// The layout page of sdfdump --html in a real browser: the fixture of every
// member kind and the headers of the README's examples.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  compile, dumpJson, geometryFaults, launchBrowser, openPage, readBlocks, repo, saveScreenshot, scrollThrough, shownEntries,
  writePage,
} from './support.mjs';

const fixtures = join(repo, 'tests/browser/fixtures');
const headers = join(repo, 'tests/e2e/sdfdump/headers');

// The pages checked whole: a header, how vx is run on it, the page's name.
const cases = [
  { name: 'kinds', header: join(fixtures, 'kinds.h'), options: [] },
  { name: 'shapes', header: join(headers, 'shapes.h'), options: [] },
  { name: 'devices', header: join(headers, 'devices.h'), options: ['/16'] },
  { name: 'filesys', header: join(repo, 'examples/filesys.h'), options: [] },
  { name: 'layout', header: join(headers, 'v1/layout.h'), options: [] },
  { name: 'markup', header: join(fixtures, 'markup.h'), options: [] },
  { name: 'ids', header: join(fixtures, 'ids.h'), options: [] },
  { name: 'padding', header: join(fixtures, 'padding.h'), options: [] },
];

// What is wrong with the ids of a page: an id used twice, a section id that
// a URL would not carry as it is, an index line that does not link to its
// section.
function idFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const seen = new Set();
    for (const node of document.querySelectorAll('[id]')) {
      if (seen.has(node.id)) faults.push(`id ${node.id} twice`);
      seen.add(node.id);
    }
    const sections = [...document.querySelectorAll('section[data-struct]')];
    for (const section of sections) if (!/^[A-Za-z0-9_.~-]+$/.test(section.id)) faults.push(`id ${section.id}`);
    const links = [...document.querySelectorAll('#index-list a')].map((link) => link.getAttribute('href'));
    if (links.join(' ') !== sections.map((section) => '#' + section.id).join(' ')) faults.push(`index links ${links}`);
    return faults;
  });
}

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

describe('every fixture page', () => {
  for (const { name, header, options } of cases) {
    test(`${name}: one section per record, every block where its offset and size say, no console error`, async () => {
      const sdf = compile(header, name, ...options);
      const dump = dumpJson(sdf);
      const { path, status } = writePage(`${name}.html`, '--html', sdf);
      assert.equal(status, 0);
      const { page, errors } = await openPage(browser, path);
      await scrollThrough(page);
      const sections = await page.evaluate(() =>
        [...document.querySelectorAll('section[data-struct]')].map((section) => section.dataset.struct));
      assert.deepEqual(sections, dump.structs.map((record) => record.name));
      assert.deepEqual(await idFaults(page), []);

      const blocks = await readBlocks(page);
      const expected = dump.structs.flatMap((record) => record.members.map((member) => ({
        struct: record.name, member: member.name, offset: member.offset, size: member.size, bit: member.bit, bits: member.bits,
      })));
      assert.deepEqual(blocks.map(({ struct, member, offset, size, bit, bits }) => ({ struct, member, offset, size, bit, bits })),
                       expected);
      assert.deepEqual(blocks.flatMap((block) => geometryFaults(block)), []);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

describe('the page of every member kind', () => {
  let page;
  let errors;
  let blocks;
  const blockOf = (struct, member) => blocks.find((block) => block.struct === struct && block.member === member);
  before(async () => {
    const sdf = compile(join(fixtures, 'kinds.h'), 'kinds-page');
    ({ page, errors } = await openPage(browser, writePage('kinds-page.html', '--html', sdf).path));
    await scrollThrough(page);
    blocks = await readBlocks(page);
  });
  after(async () => {
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('kinds: scalar, pointer, record (typed and nested, linked to its record), bit-field, unknown size', async () => {
    const kinds = Object.fromEntries(blocks.filter((block) => block.struct === '_RECORD')
      .map((block) => [block.member, block.kind]));
    assert.deepEqual(kinds, {
      bKind: 'scalar', wFlags: 'scalar', pszName: 'pointer', ptOrigin: 'record', inner: 'record', flags: 'record',
      value: 'record', achName: 'scalar', vNothing: 'unknown', aulTable: 'scalar', pNext: 'pointer',
    });
    const union = blocks.filter((block) => block.struct === '_VALUE').map((block) => block.kind);
    assert.deepEqual(union, ['scalar', 'scalar', 'pointer', 'record', 'pointer'], 'PVOID is a pointer type');
    const targetOf = (member) => page.evaluate((href) => document.querySelector(href).dataset.struct,
                                               blockOf('_RECORD', member).href);
    assert.equal(await targetOf('ptOrigin'), '_POINT');
    assert.equal(await targetOf('inner'), 'inner');
    assert.equal(await targetOf('flags'), '_FLAGS');
    assert.equal(await targetOf('pNext'), '_RECORD');
    assert.equal(blockOf('_RECORD', 'bKind').href, null);
    await page.click('section[data-struct="_RECORD"] [data-member="flags"]');
    await page.waitForFunction(() => location.hash === '#_FLAGS');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), '_FLAGS', 'the record\'s heading has the focus');
  });

  test('bit-fields lie over their bits in the lane of their unit; the bits dropped past a unit are cut', () => {
    const flags = blocks.filter((block) => block.struct === '_FLAGS');
    assert.deepEqual(flags.map((block) => [block.member, block.bit, block.bits]), [
      ['fRead', 0, 1], ['fWrite', 1, 1], ['cLevel', 2, 6], ['ulRest', 8, 20],
      ['fLow', 0, 3], ['fHigh', 3, 13], ['fWide', 0, 30], ['fOver', 30, 2],
    ]);
    assert.ok(flags.every((block) => block.unit), 'every bit-field has its unit frame');
    assert.equal(flags[7].pieces[0].to.toFixed(2), '10.00', 'fOver ends at the end of its unit');
  });

  test('union members are stacked lanes over the same bytes', async () => {
    const value = blocks.filter((block) => block.struct === '_VALUE');
    const tops = value.map((block) => block.pieces[0].top);
    assert.equal(new Set(tops).size, value.length, 'one lane per member');
    assert.ok(value.every((block) => block.pieces[0].from === 0));
    const facts = await page.$eval('section[data-struct="_VALUE"] .facts', (node) => node.textContent);
    assert.match(facts, /union/);
  });

  test('a member over many rows: a piece in each drawn row, the rows inside it folded into one gap', async () => {
    const table = blockOf('_RECORD', 'aulTable');
    assert.deepEqual(table.pieces.map((piece) => piece.rowOffset), [48, 304]);
    const gap = await page.evaluate(() => {
      const node = document.querySelector('section[data-struct="_RECORD"] .gap');
      return [node.dataset.gapFrom, node.dataset.gapTo, node.textContent];
    });
    assert.deepEqual(gap.slice(0, 2), ['64', '303']);
    assert.match(gap[2], /0x040–0x12f/);
  });

  test('pointing at a block shows its name, type, offset in decimal and hex, size, kind, pointer kind and depth', async () => {
    await page.hover('section[data-struct="_RECORD"] [data-member="pszName"]');
    const tip = await page.$eval('#member-tip', (node) => (node.hidden ? '' : node.innerText));
    for (const text of ['pszName', 'PSZ', '3 (0x3)', '4 bytes', 'pointer', 'kind 1, depth 1']) assert.ok(tip.includes(text), text);
    const hot = await page.$$eval('section[data-struct="_RECORD"] tr.hot th', (cells) => cells.map((cell) => cell.textContent));
    assert.deepEqual(hot, ['pszName'], 'its table row is highlighted');
    await page.hover('section[data-struct="_FLAGS"] [data-member="cLevel"]');
    const bitTip = await page.$eval('#member-tip', (node) => node.innerText);
    assert.ok(bitTip.includes('bits 2–7 (6)'), bitTip);
  });

  test('the member table beside each map holds every member as text', async () => {
    const rows = await page.$$eval('section[data-struct="_RECORD"] table.members tbody tr',
                                   (trs) => trs.map((tr) => [...tr.cells].slice(0, 5).map((cell) => cell.textContent)));
    assert.equal(rows.length, 11);
    assert.deepEqual(rows[2], ['3', '0x3', '4', 'pszName', 'PSZ']);
    assert.deepEqual(rows[9], ['60', '0x3c', '256', 'aulTable', 'ULONG']);
  });

  test('every text has a contrast of at least 4.5:1 with the colour behind it', async () => {
    const faults = await page.evaluate(() => {
      const rgb = (text) => text.match(/[\d.]+/g).map(Number);
      const luminance = ([r, g, b]) => {
        const linear = (v) => (v / 255 <= 0.03928 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4);
        return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
      };
      const behind = (node) => {
        for (let at = node; at; at = at.parentElement) {
          const colour = rgb(getComputedStyle(at).backgroundColor);
          if (colour.length === 3 || colour[3] === 1) return colour;
        }
        return [255, 255, 255];
      };
      const faults = [];
      for (const node of document.querySelectorAll('body *')) {
        const text = [...node.childNodes].filter((child) => child.nodeType === Node.TEXT_NODE)
          .map((child) => child.textContent.trim()).join('');
        if (!text || node.getClientRects().length === 0) continue;
        const [light, dark] = [luminance(rgb(getComputedStyle(node).color)), luminance(behind(node))].sort((a, b) => b - a);
        const ratio = (light + 0.05) / (dark + 0.05);
        if (ratio < 4.5) faults.push(`${node.tagName}.${node.className} "${text.slice(0, 20)}": ${ratio.toFixed(2)}`);
      }
      return faults;
    });
    assert.deepEqual(faults, []);
  });

  test('a screenshot of the page is kept', async () => {
    await page.evaluate(() => window.scrollTo(0, 0));
    const path = await saveScreenshot(page, 'layout-page.png');
    console.log(`screenshot: ${path}`);
  });
});

describe('the filter', () => {
  test('works from the keyboard alone: / selects the box, typing filters index and sections, arrows and Enter go to one',
       async () => {
    const sdf = compile(join(fixtures, 'kinds.h'), 'kinds-filter');
    const { page, errors } = await openPage(browser, writePage('kinds-filter.html', '--html', sdf).path);
    await page.keyboard.press('/');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'filter-text');
    await page.keyboard.type('in');
    // The index lines and sections shown, and the status, once the sections follow the filter text.
    const shown = async (text) => {
      await page.waitForFunction((needle) => document.documentElement.dataset.filtered === needle, {}, text);
      return listed();
    };
    const listed = async () => ({
      ...await shownEntries(page),
      status: await page.evaluate(() => document.getElementById('filter-status').textContent),
    });
    assert.deepEqual(await shown('in'), { index: ['_POINT', 'inner'], sections: ['_POINT', 'inner'],
                                      status: '2 of 5 structures match “in”' });
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'inner');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => location.hash !== '');
    const target = await page.evaluate(() => [location.hash, document.activeElement.textContent,
                                              !!document.querySelector(location.hash + ' .figure')]);
    assert.deepEqual(target, ['#inner', 'inner', true]);
    await page.keyboard.press('/');
    await page.keyboard.type('ZZ');
    assert.deepEqual(await shown('zz'), { index: [], sections: [], status: '0 of 5 structures match “ZZ”' });
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.keyboard.type('REC');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => location.hash === '#_RECORD');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), '_RECORD');
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('section ids', () => {
  test('a section\'s id is its structure\'s name, made unique and safe for URLs; links and page.html#NAME use it',
       async () => {
    const sdf = compile(join(fixtures, 'ids.h'), 'ids');
    const { path } = writePage('ids.html', '--html', sdf);
    const { page, errors } = await openPage(browser, path);
    const ids = await page.$$eval('section[data-struct]', (nodes) => nodes.map((node) =>
      [node.dataset.struct, node.id, node.querySelector('h2').id]));
    assert.deepEqual(ids, [
      ['u', 'u', 'u-h'], ['_A', '_A', '_A-h'], ['u', 'u-2', 'u-2-h'], ['_B', '_B', '_B-h'],
      ['filter', 'filter', 'filter-h'], ['u-2', 'u-2-2', 'u-2-2-h'], ['a~b%c', 'a~7eb~25c', 'a~7eb~25c-h'],
      ['caf\u00c3\u00a9', 'caf~c3~a9', 'caf~c3~a9-h'],
    ]);
    await scrollThrough(page);
    const links = Object.fromEntries((await readBlocks(page)).map((block) => [`${block.struct}.${block.member}`, block.href]));
    assert.deepEqual([links['_A.u'], links['_B.u'], links['_B.a']], ['#u', '#u-2', '#_A']);
    await page.close();

    // Opened at a section's name (in a low window, so that the page scrolls):
    // that section is drawn at the top of the view, or as near as the end of
    // the page lets it come.
    for (const id of ['u-2', '_B', 'a~7eb~25c', 'caf~c3~a9']) {
      const opened = await browser.newPage();
      await opened.setViewport({ width: 1000, height: 300 });
      await opened.goto(pathToFileURL(path).href + '#' + id, { waitUntil: 'load' });
      await opened.waitForFunction(() => document.documentElement.dataset.ready === 'true');
      const at = await opened.evaluate((wanted) => {
        const section = document.getElementById(wanted);
        const top = section.getBoundingClientRect().top + window.scrollY;
        const end = document.documentElement.scrollHeight - window.innerHeight;
        return [section.dataset.struct, !!section.querySelector('.figure'), Math.round(window.scrollY - Math.min(top, end))];
      }, id);
      assert.deepEqual(at, [ids.find((entry) => entry[1] === id)[0], true, 0], `opened at #${id}`);
      await opened.close();
    }
    assert.deepEqual(errors, []);
  });
});

describe('files no compiler writes', () => {
  test('offsets and sizes at the ends of 32 bits, negative and zero draw a few rows and no error', async () => {
    const sdf = compile(join(headers, 'v1/layout.h'), 'extreme');
    const bytes = readFileSync(sdf);
    // _POINT at byte 56 with members x at 156 and y at 288; _RECORD at 420 with wKind, cb, ptOrigin from 520.
    const patches = [[56 + 68, 0x7fffffff], [156 + 100, -5], [156 + 104, 0x7ffffff0], [288 + 100, 0x7fffffff],
                     [288 + 104, -8], [520 + 100, 0], [652 + 100, 1000000], [652 + 104, 3]];
    for (const [at, value] of patches) bytes.writeInt32LE(value, at);
    writeFileSync(sdf, bytes);
    const { path, status } = writePage('extreme.html', '--html', sdf);
    assert.equal(status, 0);
    const { page, errors } = await openPage(browser, path);
    await scrollThrough(page);
    const drawn = await page.$$eval('section[data-struct]', (sections) => sections.map((section) => [
      section.dataset.struct, section.querySelectorAll('[data-member]').length, section.querySelectorAll('.row').length,
    ]));
    assert.deepEqual(drawn.map(([name, blocks]) => [name, blocks]), [['_POINT', 2], ['_RECORD', 3]]);
    assert.ok(drawn.every(([, , rows]) => rows <= 12), JSON.stringify(drawn));
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('text from the file', () => {
  test('names holding markup and script ends are shown as text and end nothing', async () => {
    const sdf = compile(join(fixtures, 'markup.h'), 'markup');
    const { page, errors } = await openPage(browser, writePage('markup.html', '--html', sdf).path);
    await scrollThrough(page);
    const shown = await page.evaluate(() => [...document.querySelectorAll('section[data-struct]')].map((section) => [
      section.dataset.struct, section.querySelector('h2').textContent,
      [...section.querySelectorAll('[data-member]')].map((block) => block.dataset.member + '|' + block.textContent),
    ]));
    assert.deepEqual(shown, [
      ['</script><img_id="injected">', '</script><img_id="injected">', ['y</b>|y</b>', '<!--z|<!--z']],
      ['_A', '_A', ['x|x']],
    ]);
    assert.equal(await page.$('img, b#injected'), null);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('the page of a record in the target\'s layout', () => {
  test('padding is drawn as a hole: no fill, its label says padding, its table row too; it counts as no member', async () => {
    const sdf = compile(join(fixtures, 'padding.h'), 'padding-page');
    const { page, errors } = await openPage(browser, writePage('padding-page.html', '--html', sdf).path);
    await scrollThrough(page);
    const blocks = await readBlocks(page);
    assert.deepEqual(blocks.map((block) => [block.member, block.kind]), [
      ['cTag', 'scalar'], ['__vx_pad1', 'padding'], ['lValue', 'scalar'], ['sCount', 'scalar'], ['__vx_pad2', 'padding'],
      ['dValue', 'scalar'], ['cLast', 'scalar'], ['__vx_pad3', 'padding'],
    ]);
    assert.deepEqual(blocks.flatMap((block) => geometryFaults(block)), []);
    const holes = await page.$$eval('.block.k-padding[data-member]', (nodes) => nodes.map((node) => {
      const style = getComputedStyle(node);
      return [node.textContent, style.backgroundColor, style.borderTopStyle];
    }));
    assert.deepEqual(holes, [['padding (3 bytes)', 'rgba(0, 0, 0, 0)', 'dashed'], ['padding (2 bytes)', 'rgba(0, 0, 0, 0)', 'dashed'],
                             ['padding (7 bytes)', 'rgba(0, 0, 0, 0)', 'dashed']]);
    const rows = await page.$$eval('table.members tbody tr.padding', (nodes) =>
      nodes.map((row) => [row.querySelector('th').textContent, row.cells[5].textContent, row.cells[6]?.textContent ?? '']));
    assert.deepEqual(rows, [['__vx_pad1', 'padding', ''], ['__vx_pad2', 'padding', ''], ['__vx_pad3', 'padding', '']]);
    const facts = await page.$eval('section[data-struct="_PADDED"] .facts', (node) => node.textContent);
    assert.equal(facts, '28 bytes (0x1c) · 5 members, 3 of padding');
    const entry = await page.$eval('#index-list li', (node) => node.textContent);
    assert.equal(entry, '_PADDED28 bytes5 members', 'the index counts the members without the padding');
    console.log(`screenshot: ${await saveScreenshot(page, 'padding-page.png')}`);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
