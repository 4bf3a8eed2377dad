// Draws the structure layouts embedded in this page as JSON: an index with a
// filter, then one section per structure with its byte map and its member
// table, each drawn when it comes near the view. The diff page draws the old
// and the new record of every changed structure side by side.
'use strict';

const MAX_COLUMNS = 16;
const BITS = 8;

// ---- small helpers ----------------------------------------------------------

// An element with attributes (class, text and plain ones; null, undefined and
// false leave one out) and children.
function el(tag, attrs, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs || {})) {
    if (value === null || value === undefined || value === false) continue;
    if (key === 'class') node.className = value;
    else if (key === 'text') node.textContent = value;
    else node.setAttribute(key, value === true ? '' : String(value));
  }
  for (const child of children) if (child !== null && child !== undefined) node.append(child);
  return node;
}

// A number in hex with 0x, padded to digits; a negative one as its 32 bits,
// as the text dump shows it.
function hex(value, digits = 1) {
  return '0x' + (value < 0 ? value >>> 0 : value).toString(16).padStart(digits, '0');
}

// "12 (0xc)": a byte offset in decimal and hex.
function offsetText(value) {
  return `${value} (${hex(value)})`;
}

// "3 members", "1 member".
function plural(count, word) {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}

// A percentage of a fraction for a style, with enough digits to stay exact on screen.
function percent(fraction) {
  return (fraction * 100).toFixed(5) + '%';
}

// The last part of a path.
function baseName(path) {
  return path.split('/').pop() || path;
}

// ---- one file: its records and types --------------------------------------

// The records of a file by name and the types by name, for the lookups below.
function catalogOf(file) {
  const byName = new Map();
  file.structs.forEach((record, index) => {
    if (!byName.has(record.name)) byName.set(record.name, []);
    byName.get(record.name).push(index);
  });
  const types = new Map();
  for (const type of file.types) if (!types.has(type.name)) types.set(type.name, type);
  return { file, byName, types };
}

// The index of the record that a type name stands for, or -1: the name itself,
// else followed through the base names of the type table. Of several records of
// that name, the nearest one written before the record at `from` (a nested
// record comes just before the one holding it), else the first.
function recordOf(catalog, typeName, from) {
  const seen = new Set();
  let name = typeName;
  while (!catalog.byName.has(name)) {
    const type = catalog.types.get(name);
    if (!type || !type.baseName || seen.has(name)) return -1;
    seen.add(name);
    name = type.baseName;
  }
  const indices = catalog.byName.get(name);
  let nearest = -1;
  for (const index of indices) if (index < from) nearest = index;
  return nearest >= 0 ? nearest : indices[0];
}

// The index of the occurrence-th record named name (counting from 1), or -1.
function nthIndex(items, name, occurrence) {
  let seen = 0;
  for (let index = 0; index < items.length; index++) {
    if (items[index].name === name && ++seen === occurrence) return index;
  }
  return -1;
}

// How often each record's name came up to it: 1 for the first of a name.
function occurrencesOf(items) {
  const seen = new Map();
  return items.map((item) => {
    const count = (seen.get(item.name) || 0) + 1;
    seen.set(item.name, count);
    return count;
  });
}

// ---- facts of one member -------------------------------------------------

const KINDS = {
  scalar: 'scalar',
  pointer: 'pointer',
  record: 'record',
  bitfield: 'bit-field',
  unknown: 'unknown size',
  padding: 'padding',
};

// True when a type name stands for a pointer: PVOID, or a type of the table
// with a pointer depth, found through the base names.
function isPointerType(catalog, typeName) {
  const seen = new Set();
  for (let name = typeName; name && !seen.has(name); name = catalog.types.get(name)?.baseName) {
    if (name === 'PVOID') return true;
    const type = catalog.types.get(name);
    if (!type || catalog.byName.has(name)) return false;
    if (type.pointerDepth) return true;
    seen.add(name);
  }
  return false;
}

// The kind a member is drawn as: padding (a gap the target's compiler leaves,
// drawn as a hole), bit-field, unknown size, pointer (marked so, or of a
// pointer type), record (a member of a record type or a nested record), else
// scalar.
function kindOf(catalog, member, target) {
  if (member.padding) return 'padding';
  if (member.bits !== undefined) return 'bitfield';
  if (member.size <= 0) return 'unknown';
  if (member.pointerKind || member.pointerDepth || isPointerType(catalog, member.typeName)) return 'pointer';
  if (member.kind === 4 || target >= 0) return 'record';
  return 'scalar';
}

// A bit-field's name without its widths ("fA : 1, fB : 15" gives "fA, fB");
// other names as they are.
function shortName(member) {
  return member.bits !== undefined ? member.name.replace(/[ \t]*:[ \t]*[+-]?[0-9]+/g, '') : member.name;
}

// The block of a member: its kind, the record it stands for, and its span in
// bits from the start of the record. A bit-field spans its bits, cut at the end
// of its unit; other members span their bytes.
function blockOf(catalog, recordIndex, member, index) {
  const target = recordOf(catalog, member.typeName, recordIndex);
  const kind = kindOf(catalog, member, target);
  const offset = Math.max(0, member.offset);
  const unitEnd = (offset + Math.max(0, member.size)) * BITS;
  let start = offset * BITS;
  let end = unitEnd;
  if (kind === 'bitfield') {
    start = Math.min(unitEnd, start + Math.max(0, member.bit));
    end = Math.min(unitEnd, start + Math.max(0, member.bits));
  }
  return { member, index, kind, target, start, end, nested: member.kind !== 4 && target >= 0 };
}

// ---- layout of one record ---------------------------------------------------

// The items drawn in lanes: a member alone, or a bit-field unit holding the
// bit-fields that share it (same offset and size, one after the other, their
// bits going up).
function itemsOf(catalog, recordIndex) {
  const record = catalog.file.structs[recordIndex];
  const items = [];
  record.members.forEach((member, index) => {
    const block = blockOf(catalog, recordIndex, member, index);
    const last = items[items.length - 1];
    if (block.kind !== 'bitfield') {
      items.push({ unit: null, start: block.start, end: block.end, blocks: [block] });
    } else if (last && last.unit && last.unit.offset === member.offset && last.unit.size === member.size &&
               member.bit >= last.unit.nextBit) {
      last.blocks.push(block);
      last.unit.nextBit = member.bit + member.bits;
    } else {
      const start = Math.max(0, member.offset) * BITS;
      const unit = { offset: member.offset, size: member.size, nextBit: member.bit + member.bits };
      items.push({ unit, start, end: start + Math.max(0, member.size) * BITS, blocks: [block] });
    }
  });
  return items;
}

// Puts every item in the first lane where it overlaps no other; the lane count.
// An item that begins past the end of everything in a lane fits at once, so
// the members of a plain record, which follow each other, take one step each.
function assignLanes(items) {
  const lanes = [];
  for (const item of items) {
    const clashes = (span) => item.start < span.end && span.start < item.end;
    const fits = (lane) => item.start >= lane.end || !lane.items.some(clashes);
    let lane = 0;
    while (lane < lanes.length && !fits(lanes[lane])) lane++;
    if (lane === lanes.length) lanes.push({ items: [], end: 0 });
    lanes[lane].items.push(item);
    lanes[lane].end = Math.max(lanes[lane].end, item.end);
    item.lane = lane;
  }
  return Math.max(1, lanes.length);
}

// The rows to draw: every row where an item starts or ends, the first and the
// last; a run of two or more rows between them becomes one gap.
function rowsOf(items, rowCount, rowBits) {
  const marked = new Set([0, rowCount - 1]);
  const rowAt = (bit) => Math.min(rowCount - 1, Math.floor(bit / rowBits));
  for (const item of items) {
    for (const span of [item, ...item.blocks]) {
      marked.add(rowAt(span.start));
      marked.add(rowAt(Math.max(span.start, span.end - 1)));
    }
  }
  const rows = [];
  let previous = -1;
  for (const row of [...marked].sort((a, b) => a - b)) {
    if (row - previous === 2) rows.push({ row: previous + 1 });
    if (row - previous > 2) rows.push({ gapFrom: previous + 1, gapTo: row - 1 });
    rows.push({ row });
    previous = row;
  }
  return rows;
}

// The whole layout of a record: its items in lanes, the row width in bytes and
// the rows to draw.
function layoutOf(catalog, recordIndex) {
  const record = catalog.file.structs[recordIndex];
  const items = itemsOf(catalog, recordIndex);
  const lanes = assignLanes(items);
  let extentBits = Math.max(0, record.size) * BITS;
  for (const item of items) extentBits = Math.max(extentBits, item.end);
  const extent = Math.ceil(extentBits / BITS);
  const columns = Math.max(1, Math.min(MAX_COLUMNS, extent));
  const rowCount = Math.max(1, Math.ceil(extent / columns));
  return { record, items, lanes, extent, columns, rowCount, rows: rowsOf(items, rowCount, columns * BITS) };
}

// ---- what the page says about a member -----------------------------------

// Label lines of a member's facts, for the pointer tip.
function factsOf(block, change) {
  const member = block.member;
  const lines = [
    ['type', member.typeName || '(none)'],
    ['offset', offsetText(member.offset)],
    ['size', plural(member.size, 'byte')],
    ['kind', KINDS[block.kind] + (block.nested ? ' (nested)' : '') + ` (kind ${member.kind} in the file)`],
    ['pointer', `kind ${member.pointerKind}, depth ${member.pointerDepth}`],
  ];
  if (member.bits !== undefined) lines.push(['bits', bitsText(member)]);
  if (member.elements !== undefined) lines.push(['elements', String(member.elements)]);
  if (change) lines.push(['change', change.kind + (change.fields ? ': ' + fieldsText(change.fields) : '')]);
  return lines;
}

// "bits 0–4 (5)" of a bit-field, with the bits its unit dropped.
function bitsText(member) {
  const last = member.bit + member.bits - 1;
  const text = member.bits === 0 ? `no bits at ${member.bit}`
             : member.bits === 1 ? `bit ${member.bit} (1)` : `bits ${member.bit}–${last} (${member.bits})`;
  return member.dropped ? `${text}, ${member.dropped} dropped past the unit` : text;
}

// A changed value as the page shows it: texts quoted, offsets also in hex.
function valueText(field, value) {
  if (typeof value === 'string') return JSON.stringify(value);
  return field === 'offset' ? offsetText(value) : String(value);
}

// "size 8 → 12, offset 4 (0x4) → 8 (0x8)".
function fieldsText(fields) {
  return Object.entries(fields)
    .map(([field, change]) => `${field} ${valueText(field, change.old)} → ${valueText(field, change.new)}`)
    .join(', ');
}

const CHANGE_MARKS = { changed: '~', added: '+', removed: '−' };

// ---- the byte map ---------------------------------------------------------

// The element of one piece of a block or unit within a row: positioned by its
// bits in proportion to the row, in its lane.
function pieceOf(tag, attrs, from, to, rowStart, rowBits, lane) {
  const piece = el(tag, attrs);
  piece.style.left = percent((from - rowStart) / rowBits);
  piece.style.width = percent((to - from) / rowBits);
  piece.style.setProperty('--lane', lane);
  return piece;
}

// The attributes of a block's first piece, which stands for the member.
function blockAttributes(view, block) {
  const member = block.member;
  const change = view.changes.get(block.index);
  const link = block.target >= 0 ? view.linkOf(block.target) : null;
  return {
    class: `block k-${block.kind}` + (change ? ` c-${change.kind}` : ''),
    'data-member': member.name,
    'data-offset': member.offset,
    'data-size': member.size,
    'data-bit': member.bits !== undefined ? member.bit : null,
    'data-bits': member.bits !== undefined ? member.bits : null,
    'data-kind': block.kind,
    'data-index': block.index,
    'data-change': change ? change.kind : null,
    href: link,
    tabindex: link ? null : 0,
  };
}

// The label of a block: the change mark, the name, a bit-field's bits; a hole
// of padding says so.
function labelOf(view, block, first) {
  const change = view.changes.get(block.index);
  const label = el('span', { class: 'label', 'aria-hidden': first ? null : 'true' });
  if (block.kind === 'padding') {
    label.append(first ? `padding (${plural(block.member.size, 'byte')})` : '… padding');
    return label;
  }
  if (change) label.append(el('b', { class: 'mark', text: CHANGE_MARKS[change.kind] + ' ' }));
  label.append((first ? '' : '… ') + shortName(block.member));
  if (block.member.bits !== undefined && first) label.append(el('small', { text: ' ' + bitsText(block.member) }));
  return label;
}

// The attributes of a later piece of a block that goes on over more rows.
function partAttributes(view, block) {
  const change = view.changes.get(block.index);
  const link = block.target >= 0 ? view.linkOf(block.target) : null;
  return { class: `block part k-${block.kind}` + (change ? ` c-${change.kind}` : ''), 'data-part-of': block.index,
           href: link, tabindex: link ? -1 : null };
}

// True when a block has a piece in the row [rowStart, rowEnd); a block of no
// bits is drawn where it begins (in the last row when that is the very end).
function inRow(view, block, rowStart, rowEnd) {
  if (block.start !== block.end) return block.start < rowEnd && rowStart < block.end;
  const lastRow = rowEnd >= view.layout.extent * BITS;
  return block.start >= rowStart && (block.start < rowEnd || lastRow);
}

// The piece of a block within a row, or null when it lies outside.
function blockPiece(view, block, lane, rowStart, rowBits) {
  const rowEnd = rowStart + rowBits;
  if (!inRow(view, block, rowStart, rowEnd)) return null;
  const first = block.start >= rowStart;
  const attrs = first ? blockAttributes(view, block) : partAttributes(view, block);
  const piece = pieceOf(attrs.href ? 'a' : 'div', attrs, Math.max(block.start, rowStart), Math.min(block.end, rowEnd),
                        rowStart, rowBits, lane);
  piece.append(labelOf(view, block, first));
  return piece;
}

// The frame of a bit-field unit within a row, with its bit lanes.
function unitPiece(item, rowStart, rowBits) {
  const from = Math.max(item.start, rowStart);
  const to = Math.min(item.end, rowStart + rowBits);
  if (from >= to) return null;
  return pieceOf('div', { class: 'unit', 'data-unit-offset': item.unit.offset, 'data-unit-size': item.unit.size,
                          'aria-hidden': 'true' }, from, to, rowStart, rowBits, item.lane);
}

// One drawn row: its hex offset and the pieces of every item over its bytes.
function rowElement(view, row, digits) {
  const { columns } = view.layout;
  const rowBits = columns * BITS;
  const rowStart = row * rowBits;
  const bytes = el('div', { class: 'bytes' });
  for (const item of view.layout.items) {
    const pieces = item.blocks.map((block) => blockPiece(view, block, item.lane, rowStart, rowBits));
    if (item.unit) pieces.unshift(unitPiece(item, rowStart, rowBits));
    for (const piece of pieces) if (piece) bytes.append(piece);
  }
  return el('div', { class: 'row', 'data-row-offset': row * columns },
            el('span', { class: 'addr', text: hex(row * columns, digits) }), bytes);
}

// A run of rows left out: the bytes it covers.
function gapElement(view, gap, digits) {
  const { columns } = view.layout;
  const from = gap.gapFrom * columns;
  const to = (gap.gapTo + 1) * columns - 1;
  const count = gap.gapTo - gap.gapFrom + 1;
  return el('div', { class: 'row gap', 'data-gap-from': from, 'data-gap-to': to },
            el('span', { class: 'addr', text: '⋮' }),
            el('div', { class: 'gap-text', text: `${hex(from, digits)}–${hex(to, digits)}: ${count} rows inside the same members` }));
}

// The row of byte numbers above the map.
function columnHead(columns) {
  const head = el('div', { class: 'row head', 'aria-hidden': 'true' }, el('span', { class: 'addr' }));
  const cells = el('div', { class: 'cols' });
  for (let column = 0; column < columns; column++) cells.append(el('span', { text: '+' + column.toString(16) }));
  head.append(cells);
  return head;
}

// The byte map of a record: rows of up to 16 bytes, each member a block over
// its bytes in its lane.
function mapElement(view) {
  const { columns, lanes, rowCount, rows } = view.layout;
  const map = el('div', { class: 'map', role: 'group', 'aria-label': 'byte map' });
  map.style.setProperty('--columns', columns);
  map.style.setProperty('--lanes', lanes);
  const digits = Math.max(2, ((rowCount - 1) * columns).toString(16).length);
  map.style.setProperty('--addr-chars', digits + 2);
  map.append(columnHead(columns));
  for (const row of rows) map.append(row.gapFrom !== undefined ? gapElement(view, row, digits) : rowElement(view, row.row, digits));
  return map;
}

// ---- the member table -----------------------------------------------------

// The columns of the member table: a heading, the cell of a block (text or a
// node), whether the cell is a number or a text that may wrap, and whether the
// column is always shown (else only when some member of the record has a value
// in it).
const COLUMNS = [
  { head: 'Offset', always: true, num: true, cell: (view, block) => String(block.member.offset) },
  { head: 'Hex', always: true, num: true, cell: (view, block) => hex(block.member.offset) },
  { head: 'Size', always: true, num: true, cell: (view, block) => String(block.member.size) },
  { head: 'Name', always: true, name: true, cell: (view, block) => shortName(block.member) },
  { head: 'Type', always: true, type: true, cell: typeCell },
  { head: 'Kind', always: true, cell: (view, block) => KINDS[block.kind] + (block.nested ? ' (nested)' : '') },
  { head: 'Pointer kind / depth', num: true, cell: (view, { member }) =>
    (member.pointerKind || member.pointerDepth ? `${member.pointerKind} / ${member.pointerDepth}` : '') },
  { head: 'Bits', cell: (view, { member }) => (member.bits !== undefined ? bitsText(member) : '') },
  { head: 'Elements', num: true, cell: (view, { member }) =>
    (member.elements !== undefined && !member.padding ? String(member.elements) : '') },
  { head: 'Change', wrap: true, cell: (view, block) => {
    const change = view.changes.get(block.index);
    return change ? change.kind + (change.fields ? ': ' + fieldsText(change.fields) : '') : '';
  } },
];

// The type name of a member, a link when it stands for a record on the page.
function typeCell(view, block) {
  const link = block.target >= 0 ? view.linkOf(block.target) : null;
  return link ? el('a', { href: link, text: block.member.typeName }) : block.member.typeName;
}

// One table row of a member: its cells in the columns shown.
function memberRow(view, block, columns) {
  const change = view.changes.get(block.index);
  const cells = columns.map(({ column, values }) => {
    const value = values.get(block.index);
    if (column.name) return el('th', { scope: 'row', class: 'name' }, value);
    return el('td', { class: column.num ? 'num' : column.wrap ? 'wrap' : column.type ? 'type' : null }, value);
  });
  const classes = [change ? `c-${change.kind}` : '', block.kind === 'padding' ? 'padding' : ''].join(' ').trim();
  return el('tr', { 'data-index': block.index, class: classes || null }, ...cells);
}

// The table of a record's members, in record order, without the columns that
// no member has a value in.
function tableElement(view) {
  const blocks = view.layout.items.flatMap((item) => item.blocks);
  const columns = COLUMNS.map((column) => ({
    column, values: new Map(blocks.map((block) => [block.index, column.cell(view, block)])),
  })).filter(({ column, values }) => column.always || [...values.values()].some((value) => value !== ''));
  const head = el('tr', {}, ...columns.map(({ column }) => el('th', { scope: 'col', text: column.head })));
  const body = el('tbody', {}, ...blocks.map((block) => memberRow(view, block, columns)));
  return el('table', { class: 'members' }, el('thead', {}, head), body);
}

// ---- pointing at blocks ---------------------------------------------------

const tip = document.getElementById('member-tip');

// The block of a member index in a view.
function blockAt(view, index) {
  for (const item of view.layout.items) for (const block of item.blocks) if (block.index === index) return block;
  return null;
}

// Shows the facts of a block in the tip, at x, y of the window.
function showTip(view, index, x, y) {
  const block = blockAt(view, index);
  if (!block) return;
  tip.replaceChildren(el('strong', { text: shortName(block.member) }));
  const list = el('dl');
  for (const [term, text] of factsOf(block, view.changes.get(index))) list.append(el('dt', { text: term }), el('dd', { text }));
  tip.append(list);
  tip.hidden = false;
  const width = tip.offsetWidth;
  const height = tip.offsetHeight;
  tip.style.left = Math.max(4, Math.min(x, window.innerWidth - width - 8)) + 'px';
  tip.style.top = (y + height + 8 > window.innerHeight ? Math.max(4, y - height - 24) : y) + 'px';
}

// Marks the block pieces and the table row of a member as pointed at, or clears them.
function highlight(root, index, on) {
  const selector = `[data-index="${index}"], [data-part-of="${index}"]`;
  for (const node of root.querySelectorAll(selector)) node.classList.toggle('hot', on);
}

// The member index an event's target belongs to, or null.
function indexOfTarget(target) {
  const node = target instanceof Element ? target.closest('[data-index], [data-part-of]') : null;
  if (!node) return null;
  return Number(node.dataset.index !== undefined ? node.dataset.index : node.dataset.partOf);
}

// Pointer and focus handling for one drawn record: the tip on the map, the
// highlight of block and table row on both.
function watchPointing(view, root) {
  let current = null;
  const leave = () => {
    if (current !== null) highlight(root, current, false);
    current = null;
    tip.hidden = true;
  };
  const enter = (index, x, y, inMap) => {
    if (index !== current) {
      leave();
      current = index;
      highlight(root, index, true);
    }
    if (inMap) showTip(view, index, x, y);
  };
  root.addEventListener('pointermove', (event) => {
    const index = indexOfTarget(event.target);
    if (index === null) return leave();
    enter(index, event.clientX + 14, event.clientY + 14, event.target.closest('.map') !== null);
  });
  root.addEventListener('pointerleave', leave);
  root.addEventListener('focusin', (event) => {
    const index = indexOfTarget(event.target);
    if (index === null) return;
    const box = event.target.getBoundingClientRect();
    enter(index, box.left, box.bottom + 6, true);
  });
  root.addEventListener('focusout', leave);
  root.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') tip.hidden = true;
  });
}

// ---- drawing a record -------------------------------------------------------

// Draws a record into container: its byte map and member table. view holds the
// catalog, the record's index, the member changes to mark (index → {kind,
// fields}) and linkOf(record index) → href or null.
function drawRecord(container, view) {
  view.layout = layoutOf(view.catalog, view.recordIndex);
  const figure = el('div', { class: 'figure' });
  if (view.layout.extent === 0 && view.layout.record.members.length === 0) {
    figure.append(el('p', { class: 'empty', text: 'This record has no bytes and no members.' }));
  } else {
    figure.append(mapElement(view), tableElement(view));
  }
  container.replaceChildren(figure);
  container.style.minHeight = '';
  watchPointing(view, figure);
}

// A rough height of a record's drawing before it is drawn, so that the page
// scrolls about right.
function estimatedHeight(record) {
  return Math.max(60, 28 + 22 * (record.members.length + 1));
}

// Bodies waiting to be drawn, each with the function that draws it; drawn as
// they come near the view.
const pendingDraws = new Map();
const observer = new IntersectionObserver((entries) => {
  for (const entry of entries) {
    if (!entry.isIntersecting) continue;
    observer.unobserve(entry.target);
    const draw = pendingDraws.get(entry.target);
    pendingDraws.delete(entry.target);
    if (draw) draw();
  }
}, { rootMargin: '800px 0px' });

// Leaves an empty body to be drawn by draw() when it comes near the view.
function drawLater(body, record, draw) {
  body.style.minHeight = estimatedHeight(record) + 'px';
  const section = body.closest('section');
  if (section) section.style.containIntrinsicSize = `auto ${estimatedHeight(record) + 90}px`;
  pendingDraws.set(body, draw);
  observer.observe(body);
}

// Draws a body now if it is still waiting.
function drawNow(body) {
  const draw = pendingDraws.get(body);
  if (!draw) return;
  observer.unobserve(body);
  pendingDraws.delete(body);
  draw();
}

// The members of a record that hold data: all but its padding.
function dataMemberCount(record) {
  return record.memberCount - record.members.filter((member) => member.padding).length;
}

// "24 bytes (0x18) · 6 members · union · description" (", 2 of padding" after the members).
function recordFacts(record) {
  const padding = record.memberCount - dataMemberCount(record);
  const members = plural(dataMemberCount(record), 'member') + (padding ? `, ${padding} of padding` : '');
  const facts = [`${plural(record.size, 'byte')} (${hex(record.size)})`, members];
  if (record.union) facts.push('union');
  if (record.seg16) facts.push('seg16');
  if (record.description) facts.push('“' + record.description + '”');
  return facts.join(' · ');
}

// ---- the index and its filter ---------------------------------------------

const filter = document.getElementById('filter-text');
const filterStatus = document.getElementById('filter-status');
const indexBody = document.getElementById('index-list');
const indexEntries = [];

// Adds a line to the index: a link to the section, the size and the member
// count (a list, which lays out much faster than a table of 2,000 rows).
function addIndexEntry(name, id, section, size, members, mark) {
  const link = el('a', { href: '#' + id }, mark ? el('b', { class: 'mark', text: mark + ' ' }) : null, name);
  const row = el('li', {}, link, el('span', { class: 'num' }, size, el('span', { class: 'hidden-text', text: ' bytes' })),
                 el('span', { class: 'num' }, members, el('span', { class: 'hidden-text', text: ' members' })));
  indexBody.append(row);
  indexEntries.push({ key: name.toLowerCase(), row, section, link });
}

// Shows the index lines whose name holds the filter text at once, and the
// sections a moment after the typing stops (hiding two thousand sections at
// every key would slow the typing down).
function applyFilter() {
  const needle = filter.value.trim().toLowerCase();
  let shown = 0;
  for (const entry of indexEntries) {
    entry.match = needle === '' || entry.key.includes(needle);
    if (entry.row.hidden === entry.match) entry.row.hidden = !entry.match;
    if (entry.match) shown++;
  }
  const total = plural(indexEntries.length, 'structure');
  filterStatus.textContent = needle === '' ? total : `${shown} of ${total} match “${filter.value.trim()}”`;
  clearTimeout(sectionFilterTimer);
  sectionFilterTimer = setTimeout(() => filterSections(needle), SECTION_FILTER_DELAY_MS);
}

const SECTION_FILTER_DELAY_MS = 100;
let sectionFilterTimer = 0;

// Shows the sections of the index lines shown, touching only those that
// change; the page's data-filtered then holds the filter text they follow.
function filterSections(needle) {
  for (const entry of indexEntries) {
    if (entry.section && entry.section.hidden === entry.match) entry.section.hidden = !entry.match;
  }
  document.documentElement.dataset.filtered = needle;
}

// The index links that the filter shows.
function shownLinks() {
  return indexEntries.filter((entry) => !entry.row.hidden).map((entry) => entry.link);
}

// Goes to the section a link points at, drawn, with the focus on its heading.
function goTo(link) {
  const id = link.getAttribute('href').slice(1);
  const section = document.getElementById(id);
  if (!section) return;
  clearTimeout(sectionFilterTimer);
  filterSections(filter.value.trim().toLowerCase());
  const body = section.querySelector('.body');
  if (body) drawNow(body);
  history.pushState(null, '', '#' + id);
  section.scrollIntoView();
  const heading = section.querySelector('h2');
  if (heading) heading.focus({ preventScroll: true });
}

// In-page links (the index, record blocks, type names) go to their section
// with goTo. The keyboard: / focuses the filter; in it Enter goes to the first match and
// the down arrow to the first index line; in the index the arrows move between
// lines and Escape goes back to the filter.
function watchKeyboard() {
  filter.addEventListener('input', applyFilter);
  filter.addEventListener('keydown', (event) => {
    const links = shownLinks();
    if (event.key === 'Enter' && links.length) {
      event.preventDefault();
      goTo(links[0]);
    } else if (event.key === 'ArrowDown' && links.length) {
      event.preventDefault();
      links[0].focus();
    }
  });
  document.addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href^="#"]') : null;
    if (!link || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey) return;
    event.preventDefault();
    goTo(link);
  });
  indexBody.addEventListener('keydown', (event) => {
    const links = shownLinks();
    const at = links.indexOf(document.activeElement);
    if (at < 0) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const next = at + (event.key === 'ArrowDown' ? 1 : -1);
      if (next < 0) filter.focus();
      else if (next < links.length) links[next].focus();
    } else if (event.key === 'Escape') {
      filter.focus();
    }
  });
  document.addEventListener('keydown', (event) => {
    if (event.key !== '/' || event.target instanceof HTMLInputElement) return;
    event.preventDefault();
    filter.focus();
    filter.select();
  });
}

// ---- the legend -----------------------------------------------------------

// One legend line: a sample block and what it stands for.
function legendItem(className, text, mark) {
  const sample = el('span', { class: 'sample ' + className, 'aria-hidden': 'true' }, mark ? el('b', { class: 'mark', text: mark }) : null);
  return el('li', {}, sample, ' ' + text);
}

// The legend of the kinds, and of the changes on the diff page.
function drawLegend(withChanges) {
  const list = document.getElementById('legend-list');
  list.append(
    legendItem('block k-scalar', 'scalar'),
    legendItem('block k-pointer', 'pointer (stripes)'),
    legendItem('block k-record', 'record type or nested record (dots; a link to the record)'),
    legendItem('unit', 'bit-field unit (one lane per bit)'),
    legendItem('block k-bitfield', 'bit-field (over its bits, bit 0 at the left)'),
    legendItem('block k-unknown', 'unknown size (a marker where it begins)'),
    legendItem('block k-padding', 'padding: a gap the target\'s compiler leaves, no data (a hole)'),
  );
  if (withChanges) {
    list.append(
      legendItem('block k-scalar c-changed', 'moved or changed', '~'),
      legendItem('block k-scalar c-added', 'added', '+'),
      legendItem('block k-scalar c-removed', 'removed', '−'),
    );
  }
}

// ---- section ids --------------------------------------------------------------

// The ids taken so far: at first those of the page's own elements and of the
// diff page's last two parts, which all hold a "-" and so are no C name.
const takenIds = new Set([...document.querySelectorAll('[id]')].map((node) => node.id)
  .concat(['unchanged-structures', 'type-changes', 'type-changes-h']));

// The id of the section of the occurrence-th record of a name, which a URL
// carries as it is (page.html#_POINT): the name, each character other than a
// letter, digit, "_", "." or "-" written as "~" and its code in two hex digits
// (the characters of a name are the bytes of the file), then "-2", "-3" for
// the second and third record of that name. An id already taken gets a
// further "-2", "-3"; the id with "-h" goes to the heading.
function sectionId(name, occurrence) {
  let safe = '';
  for (const c of name) safe += /[A-Za-z0-9_.-]/.test(c) ? c : '~' + c.charCodeAt(0).toString(16).padStart(2, '0');
  const base = (safe || '~') + (occurrence > 1 ? '-' + occurrence : '');
  let id = base;
  for (let extra = 2; takenIds.has(id) || takenIds.has(id + '-h'); extra++) id = `${base}-${extra}`;
  takenIds.add(id);
  takenIds.add(id + '-h');
  return id;
}

// ---- the layout page --------------------------------------------------------

// The section of one record under its id (ids holds the id of every record),
// its body drawn later.
function layoutSection(catalog, index, occurrence, ids) {
  const record = catalog.file.structs[index];
  const id = ids[index];
  const title = record.name + (occurrence > 1 ? ` #${occurrence}` : '');
  const body = el('div', { class: 'body' });
  const section = el('section', { class: 'record', id, 'data-struct': record.name, 'aria-labelledby': id + '-h' },
                     el('h2', { id: id + '-h', tabindex: -1, text: title }),
                     el('p', { class: 'facts', text: recordFacts(record) }), body);
  const view = { catalog, recordIndex: index, changes: new Map(), linkOf: (target) => '#' + ids[target] };
  drawLater(body, record, () => drawRecord(body, view));
  return section;
}

// The page of one file: the index and a section per record.
function startLayoutPage(layout) {
  const catalog = catalogOf(layout.file);
  document.title = `${baseName(layout.source)}: structure layouts`;
  document.getElementById('page-title').textContent = `Structure layouts of ${layout.source}`;
  document.getElementById('page-summary').textContent =
    `${plural(layout.file.structs.length, 'structure')}, ${plural(layout.file.types.length, 'type')}`;
  drawLegend(false);
  const sections = document.createDocumentFragment();
  const occurrences = occurrencesOf(layout.file.structs);
  const ids = layout.file.structs.map((record, index) => sectionId(record.name, occurrences[index]));
  layout.file.structs.forEach((record, index) => {
    const section = layoutSection(catalog, index, occurrences[index], ids);
    sections.append(section);
    const name = record.name + (occurrences[index] > 1 ? ` #${occurrences[index]}` : '');
    addIndexEntry(name, section.id, section, String(record.size), String(dataMemberCount(record)));
  });
  document.getElementById('page-sections').append(sections);
}

// ---- the diff page ----------------------------------------------------------

// The marks of a changed record's members on each side: index → {kind, fields}.
function memberMarks(change, oldRecord, newRecord) {
  const marks = { old: new Map(), new: new Map() };
  if (change.change !== 'changed') {
    const record = change.change === 'added' ? newRecord : oldRecord;
    const side = change.change === 'added' ? marks.new : marks.old;
    record.members.forEach((member, index) => side.set(index, { kind: change.change }));
    return marks;
  }
  for (const member of change.members) {
    const mark = { kind: member.change, fields: member.fields };
    if (member.change !== 'added') marks.old.set(nthIndex(oldRecord.members, member.name, member.occurrence), mark);
    if (member.change !== 'removed') marks.new.set(nthIndex(newRecord.members, member.name, member.occurrence), mark);
  }
  marks.old.delete(-1);
  marks.new.delete(-1);
  return marks;
}

// One side of a changed record: its heading and its drawing, drawn later.
function diffSide(label, source, catalog, recordIndex, changes, linkOf) {
  const body = el('div', { class: 'body' });
  const side = el('div', { class: 'side', 'data-side': label },
                  el('h3', {}, label + ' ', el('span', { class: 'source', text: source })), body);
  const view = { catalog, recordIndex, changes, linkOf };
  drawLater(body, catalog.file.structs[recordIndex], () => drawRecord(body, view));
  return side;
}

// The section of one structure change: its field changes, then the old and the
// new record side by side (one of them for an added or removed structure).
function diffSection(data, catalogs, change, id, links) {
  const oldIndex = nthIndex(data.old.file.structs, change.name, change.occurrence);
  const newIndex = nthIndex(data.new.file.structs, change.name, change.occurrence);
  const oldRecord = oldIndex >= 0 ? data.old.file.structs[oldIndex] : null;
  const newRecord = newIndex >= 0 ? data.new.file.structs[newIndex] : null;
  const marks = memberMarks(change, oldRecord, newRecord);
  const title = change.name + (change.occurrence > 1 ? ` #${change.occurrence}` : '');
  const what = change.change === 'changed' ? fieldsText(change.fields) || 'members changed' : change.change;
  const sides = el('div', { class: 'sides' });
  if (oldRecord) sides.append(diffSide('old', data.old.source, catalogs.old, oldIndex, marks.old, links.old));
  if (newRecord) sides.append(diffSide('new', data.new.source, catalogs.new, newIndex, marks.new, links.new));
  return el('section', { class: 'record c-' + change.change, id, 'data-struct': change.name, 'data-change': change.change,
                         'aria-labelledby': id + '-h' },
            el('h2', { id: id + '-h', tabindex: -1 }, el('b', { class: 'mark', text: CHANGE_MARKS[change.change] + ' ' }), title),
            el('p', { class: 'facts', text: what }), sides);
}

// Links from a side's blocks to the sections of the records they stand for
// (ids holds the section id of every change): only records with a section of
// their own on this page.
function sideLinks(data, side, ids) {
  const links = new Map();
  data.diff.structs.forEach((change, number) => {
    const index = nthIndex(data[side].file.structs, change.name, change.occurrence);
    if (index >= 0) links.set(index, '#' + ids[number]);
  });
  return (target) => links.get(target) || null;
}

// "3 changed, 1 added, 0 removed".
function countsText(changes) {
  const count = (kind) => changes.filter((change) => change.change === kind).length;
  return `${count('changed')} changed, ${count('added')} added, ${count('removed')} removed`;
}

// The structures of the new file that did not change, folded away.
function unchangedList(data) {
  const changed = new Set(data.diff.structs.map((change) => change.name + '\u0000' + change.occurrence));
  const occurrences = occurrencesOf(data.new.file.structs);
  const names = data.new.file.structs
    .map((record, index) => record.name + (occurrences[index] > 1 ? ` #${occurrences[index]}` : ''))
    .filter((name, index) => !changed.has(data.new.file.structs[index].name + '\u0000' + occurrences[index]));
  const list = el('ul', { class: 'unchanged-names' }, ...names.map((name) => el('li', { text: name })));
  const details = el('details', { class: 'unchanged', id: 'unchanged-structures' },
                     el('summary', { text: `${plural(names.length, 'unchanged structure')} (folded away)` }), list);
  return { details, count: names.length };
}

// The table of type changes.
function typesTable(changes) {
  const rows = changes.map((change) => {
    const record = change.new || change.old;
    const what = change.change === 'changed' ? fieldsText(change.fields)
                                             : `size ${record.size}, base ${JSON.stringify(record.baseName)}, pointer depth ${record.pointerDepth}`;
    return el('tr', { class: 'c-' + change.change, 'data-type': change.name, 'data-change': change.change },
              el('th', { scope: 'row' }, el('b', { class: 'mark', text: CHANGE_MARKS[change.change] + ' ' }), change.name),
              el('td', { text: change.change }), el('td', { text: what }));
  });
  const head = el('tr', {}, ...['Type', 'Change', 'What'].map((text) => el('th', { scope: 'col', text })));
  return el('table', { class: 'members types' }, el('thead', {}, head), el('tbody', {}, ...rows));
}

// A structure's size or member count (its padding left out, as the diff counts
// it) for the index of changes: "8→12" when it changed.
function indexValue(data, change, field) {
  if (change.fields && change.fields[field]) return `${change.fields[field].old}→${change.fields[field].new}`;
  const side = change.change === 'removed' ? data.old : data.new;
  const record = side.file.structs[nthIndex(side.file.structs, change.name, change.occurrence)];
  return String(field === 'memberCount' ? dataMemberCount(record) : record[field]);
}

// The diff page: the counts, a section per changed, added or removed
// structure, the unchanged ones folded away, the type changes.
function startDiffPage(data) {
  const catalogs = { old: catalogOf(data.old.file), new: catalogOf(data.new.file) };
  const ids = data.diff.structs.map((change) => sectionId(change.name, change.occurrence));
  const links = { old: sideLinks(data, 'old', ids), new: sideLinks(data, 'new', ids) };
  document.body.classList.add('diff');
  document.title = `${baseName(data.old.source)} → ${baseName(data.new.source)}: layout changes`;
  document.getElementById('page-title').textContent = `Layout changes from ${data.old.source} to ${data.new.source}`;
  drawLegend(true);
  const sections = document.getElementById('page-sections');
  const fragment = document.createDocumentFragment();
  data.diff.structs.forEach((change, number) => {
    const section = diffSection(data, catalogs, change, ids[number], links);
    fragment.append(section);
    addIndexEntry(change.name + (change.occurrence > 1 ? ` #${change.occurrence}` : ''), section.id, section,
                  indexValue(data, change, 'size'), indexValue(data, change, 'memberCount'), CHANGE_MARKS[change.change]);
  });
  const unchanged = unchangedList(data);
  const summary = `Structures: ${countsText(data.diff.structs)}, ${unchanged.count} unchanged. ` +
                  `Types: ${countsText(data.diff.types)}.`;
  document.getElementById('page-summary').textContent = data.diff.equal ? 'The two files have the same layouts. ' + summary : summary;
  sections.append(fragment, unchanged.details);
  if (data.diff.types.length) {
    sections.append(el('section', { class: 'record', id: 'type-changes', 'aria-labelledby': 'type-changes-h' },
                       el('h2', { id: 'type-changes-h', text: 'Types' }), typesTable(data.diff.types)));
  }
}

// ---- start ------------------------------------------------------------------

// Draws the section that the page's address names (page.html#_POINT), both
// sides of it on the diff page; the browser brings it into view.
function showLinkedSection() {
  const target = location.hash ? document.getElementById(location.hash.slice(1)) : null;
  if (target) for (const body of target.querySelectorAll('.body')) drawNow(body);
}

// Reads the embedded data and draws its page.
function start() {
  const data = JSON.parse(document.getElementById('sdf-data').textContent);
  if (data.page === 'diff') startDiffPage(data);
  else startLayoutPage(data.layout);
  watchKeyboard();
  applyFilter();
  showLinkedSection();
  document.documentElement.dataset.ready = 'true';
}

start();
