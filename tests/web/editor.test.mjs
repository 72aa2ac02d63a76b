// The world editor (edit.html) in headless Chromium, against the page server on a loopback port,
// as browser.test.mjs drives the walk page.
//
//     VELMORA_WEB_DIR=build/web VELMORA_DATA_DIR=build/release/data \
//         VELMORA_REPLAY_JS=build/web/node/velmora-replay.js node --test tests/web/editor.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readPng, comparePictures } from './png.mjs';
import { launchChromium, startServer, canvasPicture, firstWalkFrame } from './browser-kit.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..');
const webDir = process.env.VELMORA_WEB_DIR && resolve(process.env.VELMORA_WEB_DIR);
const dataDir = process.env.VELMORA_DATA_DIR && resolve(process.env.VELMORA_DATA_DIR);
const replayJs = process.env.VELMORA_REPLAY_JS && resolve(process.env.VELMORA_REPLAY_JS);

// Generous waits: the machine may be small and busy.
const kStartMs = 90_000;
const kStepMs = 30_000;
const kCell = 20;     // map pixels per cell, and round the grid (velmora-edit.js)
const kPad = 10;

let server = null;
let address = '';
let browser = null;

before(async () => {
    assert.ok(webDir && existsSync(join(webDir, 'edit.html')), `VELMORA_WEB_DIR (${webDir}) holds no editor: make web`);
    assert.ok(dataDir && existsSync(join(dataDir, 'room.lvl')), `VELMORA_DATA_DIR (${dataDir}) holds no room.lvl`);
    ({ server, address } = await startServer(webDir));
    browser = await launchChromium({ timeout: kStartMs });
});

after(async () => {
    await browser?.close();
    server?.kill('SIGTERM');
});

// An editor page, once its map holds the walk's level.
async function openEditor(query = '', context = null) {
    const page = await (context ?? browser).newPage({ viewport: { width: 1400, height: 900 } });
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(address + 'edit.html' + query);
    await page.waitForFunction(() => window.velmoraEdit && window.velmoraEdit.ready, null, { timeout: kStartMs });
    return { page, problems };
}

// A picture of the walk once frames started after now have been drawn.
async function nextPicture(page) {
    const start = await page.evaluate(() => window.velmora.frames);
    await page.waitForFunction((until) => window.velmora.frames >= until, start + 3, { timeout: kStepMs });
    return canvasPicture(page);
}

// A picture of the walk once it stands still (a key given to the walk may take some frames).
async function stillPicture(page) {
    const deadline = Date.now() + kStepMs;
    let last = await nextPicture(page);
    for (;;) {
        const now = await nextPicture(page);
        if (comparePictures(last, now, { skipRateStrip: true }) === '') {
            return now;
        }
        assert.ok(Date.now() < deadline, 'the walk\'s picture does not stand still');
        last = now;
    }
}

// The page's point of a point of the map in cells.
async function mapPoint(page, [x, y]) {
    const r = await page.locator('#map').boundingBox();
    const [width, zoom] = await page.evaluate(() => [document.getElementById('map').width, window.velmoraEdit.zoom]);
    const k = r.width / width;
    return [r.x + (kPad + x * kCell * zoom) * k, r.y + (kPad + y * kCell * zoom) * k];
}

async function dragOnMap(page, from, to) {
    const a = await mapPoint(page, from);
    const b = await mapPoint(page, to);
    await page.mouse.move(...a);
    await page.mouse.down();
    await page.mouse.move((a[0] + b[0]) / 2, (a[1] + b[1]) / 2);
    await page.mouse.move(...b);
    await page.mouse.up();
}

const clickOnMap = (page, at) => dragOnMap(page, at, at);

// A face of the map's grid as [texture byte, kind].
function faceOf(page, x, y, onX) {
    return page.evaluate(([fx, fy, fo]) => {
        const base = window.Module._velmoraEditGrid() + (fy * 32 + fx) * 16 + (fo ? 3 : 0);
        const h = window.Module.HEAPU8;
        return [h[base], h[base + 1] | (h[base + 2] << 8)];
    }, [x, y, onX]);
}

const writtenText = (page) => page.evaluate(() => {
    window.Module._velmoraEditWrite();
    const p = window.Module._velmoraEditText();
    return new TextDecoder().decode(window.Module.HEAPU8.slice(p, p + window.Module._velmoraEditTextSize()));
});

const checkLine = (page) => page.locator('#check').textContent();

// The walk's view of a point, by "walk from here" (a drag from the point gives the heading).
async function walkFrom(page, at, toward) {
    await page.locator('#map').focus();
    await page.keyboard.press('KeyW');
    await dragOnMap(page, at, toward);
    await page.waitForFunction(([x, y]) => {
        const p = window.Module._velmoraEditInfo() >> 2;
        return window.Module.HEAP32[p + 7] === Math.round(x * 65536) && window.Module.HEAP32[p + 8] === Math.round(y * 65536);
    }, at, { timeout: kStepMs });
}

// The picture's rows in the middle of the view, where the wall ahead stands, differ.
function differsInTheMiddle(a, b) {
    const y = a.height >> 1;
    for (let x = 0; x < a.width; ++x) {
        if (a.rgb[y * a.width + x] !== b.rgb[y * b.width + x]) {
            return true;
        }
    }
    return false;
}

test('the line tool, undo and redo reach the walk at its next frame', { timeout: 300_000 }, async () => {
    const { page, problems } = await openEditor();
    const start = await nextPicture(page);
    const golden = readPng(join(root, 'tests', 'goldens', 'start-320x200', 'frame-00000.png'));
    assert.equal(comparePictures(golden, start, { skipRateStrip: true }), '', 'the editor\'s walk starts elsewhere');

    // The wall ahead of the start (X = 2, row 7) drawn again in texture 0 across the corridor.
    await page.locator('#map').focus();
    await page.keyboard.press('KeyL');
    await page.locator('#palette canvas').first().click();
    await dragOnMap(page, [2, 7], [2, 8]);
    assert.deepEqual(await faceOf(page, 2, 7, true), [0, 0x81]);
    const drawn = await nextPicture(page);
    assert.ok(differsInTheMiddle(start, drawn), 'the face drawn does not show in the walk');

    await page.locator('#map').focus();
    await page.keyboard.press('Control+KeyZ');
    assert.equal(comparePictures(start, await nextPicture(page), { skipRateStrip: true }), '', 'undo');
    await page.keyboard.press('Control+Shift+KeyZ');
    assert.equal(comparePictures(drawn, await nextPicture(page), { skipRateStrip: true }), '', 'redo');
    assert.deepEqual(problems, [], 'errors in the page');
    await page.close();
});

test('room.lvl opened and saved is room.lvl byte for byte; the share link walks the same world', { timeout: 300_000 }, async (t) => {
    const room = readFileSync(join(dataDir, 'room.lvl'));
    const { page, problems } = await openEditor('?level=maze.lvl');
    await page.setInputFiles('#open-file', join(dataDir, 'room.lvl'));
    await page.waitForFunction(() => window.velmoraEdit.name === 'room.lvl', null, { timeout: kStepMs });
    const saving = page.waitForEvent('download', { timeout: kStepMs });
    await page.click('#save');
    const download = await saving;
    assert.equal(download.suggestedFilename(), 'room.lvl');
    assert.ok(Buffer.from(readFileSync(await download.path())).equals(room), 'the saved room differs from room.lvl');

    await t.test('share link of an edited room', async () => {
        await page.locator('#map').focus();
        await page.keyboard.press('KeyF');
        await page.keyboard.press('BracketRight');       // texture 1
        await clickOnMap(page, [2, 7.5]);
        assert.deepEqual(await faceOf(page, 2, 7, true), [1, 0x81]);
        const level = await writtenText(page);
        await page.click('#share');
        await page.waitForFunction(() => document.getElementById('share-walk').value !== '', null, { timeout: kStepMs });
        const walkLink = await page.locator('#share-walk').inputValue();
        const editLink = await page.locator('#share-edit').inputValue();
        assert.match(walkLink, /\/index\.html#level=[A-Za-z0-9_-]+$/);
        assert.match(editLink, /\/edit\.html#level=[A-Za-z0-9_-]+$/);

        const out = mkdtempSync(join(tmpdir(), 'velmora-editor-'));
        writeFileSync(join(out, 'shared.lvl'), level);
        const { error, output } = await new Promise((done) => {
            execFile(process.execPath, [replayJs, '--frames', '1', '--png', out, '--level', join(out, 'shared.lvl'), '2'],
                     { cwd: dataDir, timeout: 300_000 }, (e, stdout, stderr) => done({ error: e, output: stdout + stderr }));
        });
        assert.equal(error, null, `the replay failed: ${output}`);
        const replayed = readPng(join(out, 'frame-00000.png'));
        rmSync(out, { recursive: true, force: true });

        const shared = await browser.newPage({ viewport: { width: 1024, height: 768 } });
        await shared.goto(walkLink.replace('#', '?mode=2#'));
        const first = await firstWalkFrame(shared, kStartMs);
        assert.equal(comparePictures(replayed, first, { skipRateStrip: true }), '');
        await shared.close();

        const { page: editing } = await openEditor(editLink.slice(editLink.indexOf('edit.html') + 'edit.html'.length));
        assert.equal(await writtenText(editing), level, 'the edit link opens another world');
        await editing.close();
    });
    assert.deepEqual(problems, [], 'errors in the page');
    await page.close();
});

test('an outer wall erased: the line is marked open and the walk keeps the closed world', { timeout: 300_000 }, async () => {
    const { page, problems } = await openEditor();
    await walkFrom(page, [0.5, 7.5], [0, 7.5]);
    // The drifting sky off (S, a key of the walk's): the picture then stands still.
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('KeyS');
    const before = await stillPicture(page);
    await page.locator('#map').focus();
    await page.keyboard.press('KeyE');
    await clickOnMap(page, [0, 7.5]);
    assert.deepEqual(await faceOf(page, 0, 7, true), [0xff, 0]);
    assert.deepEqual(await page.evaluate(() => window.velmoraEdit.problem), { kind: 'open', x: 0, y: 7, onX: true });
    const line = await checkLine(page);
    assert.match(line, /room\.lvl:\d+:1: the world is not closed: cell \(0, 7\) is open to the grid's edge through the line X = 0/);
    assert.match(line, /The walk keeps the last closed world\./);
    assert.equal(comparePictures(before, await nextPicture(page), { skipRateStrip: true }), '', 'the walk took the open world');
    assert.deepEqual(problems, [], 'errors in the page');
    await page.close();
});

// The other two checks, with faces and a start the tools do not make: each is the reader's
// message, marked on the map, and the walk keeps its world.
test('a start on a blocking line and a texture beyond the list are marked', { timeout: 120_000 }, async () => {
    const { page, problems } = await openEditor();
    const cases = [
        { set: () => window.Module._velmoraEditSetStart(2 * 65536, 7.5 * 65536, 0), problem: { kind: 'start' },
          message: /^room\.lvl:4:7: the start lies exactly on the line of a blocking face/ },
        { set: () => window.Module._velmoraEditSetFace(3, 1, 1, 40, 0x81), problem: { kind: 'texture' },
          message: /^room\.lvl:\d+: texture 40 is beyond the texture list's 11 entries/ },
    ];
    for (const c of cases) {
        const before = await writtenText(page);
        await page.evaluate(c.set);
        await page.evaluate(() => window.velmoraEdit.check());
        assert.deepEqual(await page.evaluate(() => window.velmoraEdit.problem), c.problem);
        assert.match(await checkLine(page), c.message);
        assert.match(await checkLine(page), /The walk keeps the last closed world\./);
        // Back as it was, through the level the page opened.
        await page.evaluate((t) => {
            const bytes = new TextEncoder().encode(t);
            const p = window.Module._malloc(bytes.length + 1);
            window.Module.HEAPU8.set(bytes, p);
            const n = window.Module._malloc(16);
            window.Module.HEAPU8.set(new TextEncoder().encode('room.lvl\0'), n);
            window.Module._velmoraEditOpenText(p, bytes.length, n);
            window.velmoraEdit.check();
        }, before);
        assert.match(await checkLine(page), /the world is closed/);
    }
    assert.deepEqual(problems, [], 'errors in the page');
    await page.close();
});

test('the rays come from the walk: at the start, and back from the mirror on X = 6', { timeout: 300_000 }, async () => {
    const { page, problems } = await openEditor();
    await page.locator('#map').focus();
    await page.keyboard.press('KeyY');
    const middleRay = () => page.waitForFunction(() => {
        const width = window.Module.HEAP32[(window.Module._velmoraEditInfo() >> 2) + 11];
        const ray = window.velmoraEdit.rayPaths().find((r) => r.column === width >> 1);
        return ray && ray.hits.length > 0 ? ray : null;
    }, null, { timeout: kStepMs }).then((h) => h.jsonValue());
    const atStart = await middleRay();
    assert.deepEqual(atStart.eye, [2.75, 7.5]);
    assert.deepEqual(atStart.hits.map((h) => [h.cell, h.onX]), [[[2, 7], true]]);

    await walkFrom(page, [5.5, 5.5], [6, 5.5]);
    await nextPicture(page);
    const reflected = await middleRay();
    assert.deepEqual(reflected.eye, [5.5, 5.5]);
    assert.deepEqual(reflected.hits.map((h) => [h.cell, h.onX, h.kind & 0x7f]), [[[6, 5], true, 3], [[0, 5], true, 1]]);
    assert.deepEqual(reflected.hits.map((h) => [h.x, h.y]), [[6, 5.5], [0, 5.5]]);
    // Every 8th column and the middle one.
    const columns = await page.evaluate(() => window.velmoraEdit.rayPaths().map((r) => r.column));
    assert.deepEqual(columns, Array.from({ length: 40 }, (_, i) => i * 8));
    assert.deepEqual(problems, [], 'errors in the page');
    await page.close();
});

const editorState = (page) => page.evaluate(() => {
    const e = window.velmoraEdit;
    const p = window.Module._velmoraEditInfo() >> 2;
    const i = Array.from(window.Module.HEAP32.slice(p, p + 11));
    return { tool: e.tool, brush: { ...e.brush }, selection: e.selection, pasting: e.pasting, rays: e.rays,
             start: i.slice(0, 3), flicker: i.slice(3, 7), player: i.slice(7, 9), undo: e.undo.length, redo: e.redo.length };
});

// Each key of the page's key list, and each tool, once: what it changes.
test('every tool and every key of the key list', { timeout: 300_000 }, async (t) => {
    const { page, problems } = await openEditor();
    const map = page.locator('#map');
    const key = async (k) => { await map.focus(); await page.keyboard.press(k); };
    const state = () => editorState(page);

    await t.test('Z: the whole grid, and back', async () => {
        const fitted = (await page.evaluate(() => window.velmoraEdit.zoom));
        assert.ok(fitted > 1, `the room fills the map: zoom ${fitted}`);
        await key('KeyZ');
        assert.equal(await page.evaluate(() => window.velmoraEdit.zoom), 1);
        await key('KeyZ');
        assert.equal(await page.evaluate(() => window.velmoraEdit.zoom), fitted);
        await key('KeyZ');
    });

    await t.test('tool keys', async () => {
        for (const [k, tool] of [['KeyF', 'face'], ['KeyL', 'line'], ['KeyR', 'room'], ['KeyE', 'erase'], ['KeyI', 'pick'],
                                 ['KeyS', 'select'], ['KeyG', 'move'], ['KeyT', 'start'], ['KeyK', 'flicker'], ['KeyW', 'walk']]) {
            await key(k);
            assert.equal((await state()).tool, tool, k);
        }
    });

    await t.test('brush keys', async () => {
        const cases = [['Digit2', (b) => b.kind === 2], ['Digit3', (b) => b.kind === 3], ['Digit1', (b) => b.kind === 1],
                       ['KeyM', (b) => b.mirrored], ['KeyP', (b) => b.passable], ['KeyM', (b) => !b.mirrored],
                       ['KeyP', (b) => !b.passable], ['BracketRight', (b) => b.texture === 1],
                       ['BracketLeft', (b) => b.texture === 0], ['BracketLeft', (b) => b.texture === 10]];
        for (const [k, ok] of cases) {
            await key(k);
            const b = (await state()).brush;
            assert.ok(ok(b), `${k}: ${JSON.stringify(b)}`);
        }
        await key('BracketRight');
    });

    await t.test('face, room, erase and the eyedropper', async () => {
        await key('Digit2');
        await key('KeyP');
        await key('KeyF');
        await clickOnMap(page, [3, 1.5]);
        assert.deepEqual(await faceOf(page, 3, 1, true), [0, 0x02], 'face: see-through, passable');
        await key('KeyP');
        await key('Digit1');
        await key('KeyR');
        await dragOnMap(page, [12, 12], [14, 13]);
        for (const [x, y, onX] of [[12, 12, false], [13, 12, false], [12, 13, false], [13, 13, false], [12, 12, true], [14, 12, true]]) {
            assert.deepEqual(await faceOf(page, x, y, onX), [0, 0x81], `room: face of (${x}, ${y}) ${onX ? 'X' : 'Y'}`);
        }
        await key('KeyE');
        await clickOnMap(page, [14, 12.5]);
        assert.deepEqual(await faceOf(page, 14, 12, true), [0xff, 0], 'erase');
        await key('KeyI');
        await clickOnMap(page, [6, 5.5]);       // the mirror on X = 6
        assert.deepEqual((await state()).brush, { texture: 6, kind: 3, mirrored: false, passable: false }, 'eyedropper');
    });

    await t.test('select, copy, paste, cut, move, Delete and Esc', async () => {
        await key('KeyS');
        await dragOnMap(page, [12.5, 12.5], [13.5, 12.5]);
        assert.deepEqual((await state()).selection, { x0: 12, y0: 12, x1: 13, y1: 12 });
        await key('Control+KeyC');
        await key('Control+KeyV');
        assert.ok((await state()).pasting);
        await clickOnMap(page, [20.5, 20.5]);
        assert.deepEqual(await faceOf(page, 20, 20, false), [0, 0x81], 'paste');
        assert.deepEqual(await faceOf(page, 20, 20, true), [0, 0x81], 'paste');
        await dragOnMap(page, [20.5, 20.5], [21.5, 20.5]);
        await key('Control+KeyX');
        assert.deepEqual(await faceOf(page, 20, 20, false), [0xff, 0], 'cut');
        await key('Control+KeyV');
        await clickOnMap(page, [22.5, 22.5]);
        assert.deepEqual(await faceOf(page, 22, 22, false), [0, 0x81], 'cut and paste');
        await dragOnMap(page, [22.5, 22.5], [23.5, 22.5]);
        await key('KeyG');
        await dragOnMap(page, [22.5, 22.5], [22.5, 24.5]);
        assert.deepEqual(await faceOf(page, 22, 22, false), [0xff, 0], 'moved away');
        assert.deepEqual(await faceOf(page, 22, 24, false), [0, 0x81], 'moved here');
        assert.deepEqual((await state()).selection, { x0: 22, y0: 24, x1: 23, y1: 24 });
        await key('Delete');
        assert.deepEqual(await faceOf(page, 22, 24, false), [0xff, 0], 'Delete');
        await key('Escape');
        assert.equal((await state()).selection, null, 'Esc');
    });

    await t.test('start, flicker and walk from here', async () => {
        await key('KeyT');
        await dragOnMap(page, [3.5, 4.5], [3.5, 5.5]);
        assert.deepEqual((await state()).start, [3.5 * 65536, 4.5 * 65536, 16384], 'start placed and turned to +y');
        await key('KeyK');
        await clickOnMap(page, [5, 2.5]);
        assert.deepEqual((await state()).flicker, [1, 5, 2, 1], 'flicker face');
        await key('KeyW');
        await clickOnMap(page, [3.5, 3.5]);
        await page.waitForFunction(() => {
            const p = window.Module._velmoraEditInfo() >> 2;
            return window.Module.HEAP32[p + 7] === 3.5 * 65536 && window.Module.HEAP32[p + 8] === 3.5 * 65536;
        }, null, { timeout: kStepMs });
    });

    await t.test('undo, redo', async () => {
        const before = await state();
        await key('Control+KeyZ');
        assert.deepEqual((await state()).flicker, [1, 4, 6, 0], 'the flicker face back');
        await key('Control+KeyY');
        assert.deepEqual((await state()).flicker, [1, 5, 2, 1]);
        await key('Control+KeyZ');
        await key('Control+Shift+KeyZ');
        assert.deepEqual(await state(), before);
    });

    await t.test('open, save, share and rays', async () => {
        const chooser = page.waitForEvent('filechooser', { timeout: kStepMs });
        await key('KeyO');
        await chooser;
        const saving = page.waitForEvent('download', { timeout: kStepMs });
        await key('Control+KeyS');
        const saved = readFileSync(await (await saving).path(), 'utf8');
        assert.equal(saved, await writtenText(page));
        assert.match(saved, /^flicker 5 2 x$/m);
        await key('KeyH');
        await page.locator('#share-links').waitFor({ timeout: kStepMs });
        await key('KeyY');
        assert.ok((await state()).rays);
        await key('KeyY');
        assert.ok(!(await state()).rays);
    });
    assert.deepEqual(problems, [], 'errors in the page');
    await page.close();
});

test('a malformed dropped file: the reader\'s message, the world unchanged', { timeout: 120_000 }, async () => {
    const { page, problems } = await openEditor();
    const before = await writtenText(page);
    const drop = (name, text) => page.evaluate(([n, s]) => {
        const data = new DataTransfer();
        data.items.add(new File([s], n));
        document.getElementById('map').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, [name, text]);
    for (const [text, reason] of [
        ['velmora level 2\n', 'bad.lvl:1: the first line must be "velmora level 1"'],
        ['velmora level 1\nstart 1.5 1.5 0\nface 1 solid 0\nmap\n+1+\n1 1\n+ +\n',
         'bad.lvl:8:1: the world is not closed: cell (0, 1) is open to the grid\'s edge through the line X = 0'],
    ]) {
        await drop('bad.lvl', text);
        await page.waitForFunction((r) => document.getElementById('check').textContent === r, reason, { timeout: kStepMs });
        assert.equal(await writtenText(page), before, 'the dropped file changed the world');
        assert.equal(await page.evaluate(() => location.hash), '', 'the drop was taken for a recording');
    }
    // A good one is taken.
    await drop('hall.lvl', readFileSync(join(root, 'levels', 'hall.lvl'), 'utf8'));
    await page.waitForFunction(() => window.velmoraEdit.name === 'hall.lvl', null, { timeout: kStepMs });
    assert.match(await writtenText(page), /^name Hall of Mirrors$/m);
    assert.deepEqual(problems, [], 'errors in the page');
    await page.close();
});

test('unsaved edits survive a reload, and the page asks before discarding them', { timeout: 300_000 }, async () => {
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
    const { page, problems } = await openEditor('', context);
    const dialogs = [];
    page.on('dialog', (d) => { dialogs.push(d.type()); d.type() === 'confirm' ? d.dismiss() : d.accept(); });
    await page.locator('#map').focus();
    await page.keyboard.press('KeyF');
    await clickOnMap(page, [5, 1.5]);
    assert.deepEqual(await faceOf(page, 5, 1, true), [0, 0x81]);
    const edited = await writtenText(page);

    // Another file while the edits are unsaved: the page asks; no, and nothing changes.
    await page.setInputFiles('#open-file', { name: 'hall.lvl', mimeType: 'text/plain', buffer: readFileSync(join(root, 'levels', 'hall.lvl')) });
    await page.waitForFunction((n) => n > 0, dialogs.length, { timeout: kStepMs }).catch(() => {});
    assert.deepEqual(dialogs, ['confirm']);
    assert.equal(await writtenText(page), edited);

    await page.reload();
    await page.waitForFunction(() => window.velmoraEdit && window.velmoraEdit.ready, null, { timeout: kStartMs });
    assert.equal(await writtenText(page), edited, 'the edit did not survive the reload');
    assert.deepEqual(await faceOf(page, 5, 1, true), [0, 0x81]);
    // Its undo too.
    await page.locator('#map').focus();
    await page.keyboard.press('Control+KeyZ');
    assert.deepEqual(await faceOf(page, 5, 1, true), [0xff, 0]);
    assert.deepEqual(problems, [], 'errors in the page');
    await context.close();
});
