// The world editor (edit.html) in headless Chromium, against the page server on a loopback port,
// as browser.test.mjs drives the walk page.
//
//     VELMORA_WEB_DIR=build/web VELMORA_DATA_DIR=build/release/data \
//         VELMORA_REPLAY_JS=build/web/node/velmora-replay.js node --test tests/web/editor.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { readPng, comparePictures } from './png.mjs';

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

function findChromium() {
    if (process.env.VELMORA_CHROMIUM) {
        return process.env.VELMORA_CHROMIUM;
    }
    for (const name of ['chromium', 'chromium-browser']) {
        try {
            return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
        } catch {
            // not this name
        }
    }
    return '';
}

function startServer() {
    const server = spawn(process.execPath, [join(root, 'host', 'web', 'serve.mjs'), webDir, '0'],
                         { stdio: ['ignore', 'pipe', 'inherit'] });
    return new Promise((done, fail) => {
        let out = '';
        server.stdout.on('data', (chunk) => {
            out += chunk;
            const m = out.match(/^(http:\/\/127\.0\.0\.1:\d+\/)\n/);
            if (m) {
                done({ server, address: m[1] });
            }
        });
        server.on('exit', (code) => fail(new Error(`the page server ended with status ${code}`)));
    });
}

let server = null;
let address = '';
let browser = null;

before(async () => {
    assert.ok(webDir && existsSync(join(webDir, 'edit.html')), `VELMORA_WEB_DIR (${webDir}) holds no editor: make web`);
    assert.ok(dataDir && existsSync(join(dataDir, 'room.lvl')), `VELMORA_DATA_DIR (${dataDir}) holds no room.lvl`);
    const executablePath = findChromium();
    assert.ok(executablePath !== '', 'no chromium on PATH (scripts/install-deps installs it) and no VELMORA_CHROMIUM');
    ({ server, address } = await startServer());
    browser = await chromium.launch({
        executablePath,
        chromiumSandbox: process.getuid?.() !== 0,
        args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync'],
        timeout: kStartMs,
    });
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

async function canvasPicture(page) {
    return page.evaluate(() => {
        const c = document.getElementById('picture');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        const rgb = new Array(c.width * c.height);
        for (let i = 0; i < rgb.length; ++i) {
            rgb[i] = (d[i * 4] << 16) | (d[i * 4 + 1] << 8) | d[i * 4 + 2];
        }
        return { width: c.width, height: c.height, rgb };
    });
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
    const k = r.width / (await page.evaluate(() => document.getElementById('map').width));
    return [r.x + (kPad + x * kCell) * k, r.y + (kPad + y * kCell) * k];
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
        await shared.waitForFunction(() => window.velmora.firstWalkFrame !== null, null, { timeout: kStartMs });
        const first = await shared.evaluate(() => {
            const f = window.velmora.firstWalkFrame;
            const rgb = new Array(f.width * f.height);
            for (let i = 0; i < rgb.length; ++i) {
                rgb[i] = (f.rgba[i * 4] << 16) | (f.rgba[i * 4 + 1] << 8) | f.rgba[i * 4 + 2];
            }
            return { width: f.width, height: f.height, rgb };
        });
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
