// What the browser tests share: compiling headers with vx, writing pages with
// sdfdump, a headless chromium, and reading the drawn layouts back from the DOM.
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

export const vx = process.env.VX;
export const sdfdump = process.env.SDFDUMP;
export const work = process.env.WORK;
export const artifacts = process.env.ARTIFACTS;
export const repo = process.env.REPO;

// Compiles a header with vx in a directory of its own under the work directory;
// the path of the definition file.
export function compile(header, directory, ...options) {
  const at = join(work, directory);
  mkdirSync(at, { recursive: true });
  copyFileSync(header, join(at, basename(header)));
  execFileSync(vx, [`/f:${basename(header)}`, ...options], { cwd: at, stdio: 'ignore' });
  return join(at, basename(header).replace(/\..*$/, '') + '.sdf');
}

// Runs sdfdump with args; its status, standard output and standard error.
export function sdfdumpRun(...args) {
  const run = spawnSync(sdfdump, args, { cwd: work, maxBuffer: 1 << 30, encoding: 'utf8' });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

// The --json dump of a definition file, parsed.
export function dumpJson(sdf) {
  return JSON.parse(sdfdumpRun('--json', sdf).stdout);
}

// Writes the page that sdfdump prints for args into the work directory; its path
// and sdfdump's status.
export function writePage(name, ...args) {
  const run = sdfdumpRun(...args);
  if (run.stderr) throw new Error(`sdfdump ${args.join(' ')}: ${run.stderr}`);
  const path = join(work, name);
  writeFileSync(path, run.stdout);
  return { path, status: run.status };
}

// A headless chromium with a fresh profile, no network services and no sandbox
// only when running as root.
export async function launchBrowser() {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--window-size=1400,1000'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM,
    headless: false,
    args,
    userDataDir: mkdtempSync(join(tmpdir(), 'sdf-chromium-')),
    defaultViewport: { width: 1400, height: 1000 },
  });
}

// Opens a page file and waits until its script has drawn the index; the page
// and the list of console errors and uncaught exceptions it collects.
export async function openPage(browser, path) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('requestfailed', (request) => errors.push('request failed: ' + request.url()));
  await page.goto(pathToFileURL(path).href, { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  return { page, errors };
}

// Scrolls every section into view, as a reader would, until each one is
// drawn: a section at a time, a frame after each step (in the page, which
// saves a round trip per section on a page of thousands).
export async function scrollThrough(page) {
  await page.evaluate(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const drawn = (section) => [...section.querySelectorAll('.body')].every((body) => body.querySelector('.figure'));
    for (const section of document.querySelectorAll('section[data-struct]')) {
      if (drawn(section)) continue;
      section.scrollIntoView();
      while (!drawn(section)) await frame();
    }
  });
}

// Replaces the text of the filter with text, typed key by key, and waits
// until the sections follow it; the time in ms from the last key to the end
// of the first frame drawn after they did, measured in the page.
export async function typeFilter(page, text) {
  const needle = text.trim().toLowerCase();
  await page.evaluate((needle) => {
    const filter = document.getElementById('filter-text');
    const root = document.documentElement;
    window.filterTiming = { lastKey: 0, drawn: null };
    filter.oninput = () => { window.filterTiming.lastKey = performance.now(); };
    const watch = new MutationObserver(() => {
      if (root.dataset.filtered !== needle) return;
      watch.disconnect();
      requestAnimationFrame(() => setTimeout(() => { window.filterTiming.drawn = performance.now(); }, 0));
    });
    watch.observe(root, { attributes: true, attributeFilter: ['data-filtered'] });
  }, needle);
  await page.focus('#filter-text');
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  if (text === '') await page.keyboard.press('Backspace');
  else await page.keyboard.type(text);
  await page.waitForFunction(() => window.filterTiming.drawn !== null);
  return page.evaluate(() => window.filterTiming.drawn - window.filterTiming.lastKey);
}

// The texts of the index lines and the names of the sections that the page
// shows, whatever their attributes say: those with a visible box of some height.
export function shownEntries(page) {
  return page.evaluate(() => {
    const shown = (node) => node.getClientRects().length > 0 && node.getBoundingClientRect().height > 0 &&
                            getComputedStyle(node).visibility === 'visible';
    return {
      index: [...document.querySelectorAll('#index-list li')].filter(shown).map((row) => row.querySelector('a').textContent),
      sections: [...document.querySelectorAll('section[data-struct]')].filter(shown).map((node) => node.dataset.struct),
    };
  });
}

// Every member block of the page read back from the DOM: its section, side,
// attributes, and where its pieces start and end in bytes of the record,
// measured from the boxes in proportion to the row they lie in. Also the bit
// lane (the unit frame) under each bit-field block, measured the same way.
export function readBlocks(page) {
  return page.evaluate(() => {
    // A box's left and right edge in bytes of the record, from its row.
    const measure = (node) => {
      const bytes = node.parentElement;
      const row = bytes.closest('.row');
      const map = row.closest('.map');
      const columns = Number(getComputedStyle(map).getPropertyValue('--columns'));
      const style = getComputedStyle(bytes);
      const origin = bytes.getBoundingClientRect().left + parseFloat(style.borderLeftWidth);
      const byteWidth = parseFloat(style.width) / columns;
      const box = node.getBoundingClientRect();
      const rowOffset = Number(row.dataset.rowOffset);
      return {
        from: rowOffset + (box.left - origin) / byteWidth,
        to: rowOffset + (box.right - origin) / byteWidth,
        top: box.top - bytes.getBoundingClientRect().top - parseFloat(style.borderTopWidth),
        rowOffset,
        rowEnd: rowOffset + columns,
        addr: row.querySelector('.addr').textContent,
      };
    };
    return [...document.querySelectorAll('[data-member]')].map((block) => {
      const section = block.closest('section[data-struct]');
      const side = block.closest('.side');
      const map = block.closest('.map');
      const pieces = [block, ...map.querySelectorAll(`[data-part-of="${block.dataset.index}"]`)].map(measure);
      let unit = null;
      if (block.dataset.bits !== undefined) {
        const box = block.getBoundingClientRect();
        const frame = [...block.parentElement.querySelectorAll('.unit')].find((node) => {
          const around = node.getBoundingClientRect();
          return Math.abs(around.top - box.top) < 0.5 && around.left <= box.left + 0.5 && around.right >= box.right - 0.5;
        });
        if (frame) unit = { offset: Number(frame.dataset.unitOffset), size: Number(frame.dataset.unitSize), ...measure(frame) };
      }
      const number = (name) => (block.dataset[name] === undefined ? undefined : Number(block.dataset[name]));
      return {
        struct: section.dataset.struct,
        sectionId: section.id,
        side: side ? side.dataset.side : null,
        member: block.dataset.member,
        offset: number('offset'),
        size: number('size'),
        bit: number('bit'),
        bits: number('bits'),
        kind: block.dataset.kind,
        change: block.dataset.change,
        href: block.getAttribute('href'),
        pieces,
        unit,
      };
    });
  });
}

// Saves a screenshot of the whole page (or of the view only, when fullPage is
// false) among the test artifacts; its path.
export async function saveScreenshot(page, name, fullPage = true) {
  mkdirSync(artifacts, { recursive: true });
  const path = join(artifacts, name);
  await page.screenshot({ path, fullPage });
  return path;
}

// What is wrong with the boxes of one block read by readBlocks, as texts: the
// first piece must start and the last end where its offset and size (and a
// bit-field's bit and bits) say, every piece but the last reach the end of its
// row, every piece but the first begin its row, all in one lane; a bit-field
// lies in the frame of its unit, which spans the unit's bytes.
export function geometryFaults(block, tolerance = 0.02) {
  const faults = [];
  const near = (actual, expected, what) => {
    if (Math.abs(actual - expected) > tolerance) faults.push(`${what} at ${actual.toFixed(3)}, expected ${expected}`);
  };
  const bitField = block.bits !== undefined;
  const start = block.offset + (bitField ? block.bit / 8 : 0);
  const end = bitField ? start + block.bits / 8 : block.offset + block.size;
  const { pieces } = block;
  near(pieces[0].from, start, 'start');
  near(pieces[pieces.length - 1].to, end, 'end');
  pieces.forEach((piece, at) => {
    if (at > 0) near(piece.from, piece.rowOffset, `piece ${at} start`);
    if (at < pieces.length - 1) near(piece.to, piece.rowEnd, `piece ${at} end`);
    if (at > 0 && piece.rowOffset <= pieces[at - 1].rowOffset) faults.push(`piece ${at} not in a later row`);
    if (Math.abs(piece.top - pieces[0].top) > 0.5) faults.push(`piece ${at} in another lane`);
    if (parseInt(piece.addr, 16) !== piece.rowOffset) faults.push(`row ${piece.rowOffset} labelled ${piece.addr}`);
  });
  if (bitField) {
    if (!block.unit) {
      faults.push('no unit frame in its lane');
    } else {
      if (block.unit.offset !== block.offset || block.unit.size !== block.size) faults.push('in the frame of another unit');
      near(block.unit.from, Math.max(block.offset, block.unit.rowOffset), 'unit start');
      near(block.unit.to, Math.min(block.offset + block.size, block.unit.rowEnd), 'unit end');
    }
  }
  return faults.map((fault) => `${block.struct}.${block.member}: ${fault}`);
}
