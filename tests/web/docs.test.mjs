// The page as the documents show it. docs/web-page.png is what tests/web/page-picture.mjs
// (make docs) makes of this browser build, in the canvas's rectangle pixel for pixel: the text
// around the canvas is the browser's fonts', which another machine may draw otherwise, so it is
// left out of the comparison (the test says when it differs). And the page names the version
// the program's banner shows.
//
//     VELMORA_WEB_DIR=build/web node --test tests/web/docs.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readPng } from './png.mjs';
import { pagePicture, compareCanvas } from './page-picture.mjs';
import { launchChromium, startServer } from './browser-kit.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const webDir = process.env.VELMORA_WEB_DIR && resolve(process.env.VELMORA_WEB_DIR);

test('docs/web-page.png is the page as make docs makes it', { timeout: 300_000 }, async () => {
    assert.ok(webDir && existsSync(join(webDir, 'velmora.wasm')), `VELMORA_WEB_DIR (${webDir}) holds no page: make web`);
    const { png, box } = await pagePicture(webDir);
    const work = mkdtempSync(join(tmpdir(), 'velmora-docs-'));
    try {
        const made = join(work, 'web-page.png');
        writeFileSync(made, png);
        const want = readPng(join(root, 'docs', 'web-page.png'));
        const got = readPng(made);
        assert.equal(compareCanvas(want, got, box), '', 'the canvas of docs/web-page.png is not what make docs makes');
        const whole = compareCanvas(want, got, { x: 0, y: 0, width: want.width, height: want.height });
        if (whole !== '') {
            console.log(`outside the canvas the page is drawn otherwise here: ${whole}`);
        }
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
});

// The comparison sees a changed pixel inside the rectangle and none outside it.
test('compareCanvas looks inside the rectangle only', () => {
    const picture = (changes) => {
        const rgb = new Uint32Array(8 * 6).fill(0x102030);
        for (const [x, y] of changes) {
            rgb[y * 8 + x] = 0xffffff;
        }
        return { width: 8, height: 6, rgb };
    };
    const box = { x: 2, y: 1, width: 4, height: 3 };
    const cases = [
        { changes: [], want: '' },
        { changes: [[0, 0], [7, 5], [1, 2], [6, 2]], want: '' },
        { changes: [[2, 1]], want: '1 pixels of the canvas differ, first at (2, 1): 0xffffff, expected 0x102030' },
        { changes: [[5, 3], [3, 2]], want: '2 pixels of the canvas differ, first at (3, 2): 0xffffff, expected 0x102030' },
    ];
    for (const c of cases) {
        assert.equal(compareCanvas(picture([]), picture(c.changes), box), c.want, JSON.stringify(c.changes));
    }
    assert.equal(compareCanvas(picture([]), { width: 8, height: 5, rgb: new Uint32Array(40) }, box),
                 'size 8x5, expected 8x6');
});

// The page's title and heading name the version the program's banner shows on its console.
test('the page names the program\'s version', { timeout: 300_000 }, async () => {
    assert.ok(webDir && existsSync(join(webDir, 'velmora.wasm')), `VELMORA_WEB_DIR (${webDir}) holds no page: make web`);
    const { server, address } = await startServer(webDir);
    const browser = await launchChromium();
    try {
        const page = await browser.newPage();
        const lines = [];
        page.on('console', (message) => lines.push(message.text()));
        await page.goto(address + '?mode=2');
        await page.waitForFunction(() => window.velmora.frames >= 1, null, { timeout: 90_000 });
        const banner = lines.map((l) => l.match(/^Velmora demo version (\S+) /)).find((m) => m);
        assert.ok(banner, `no banner with a version among ${JSON.stringify(lines.slice(0, 5))}`);
        assert.equal(await page.title(), `Velmora ${banner[1]}`);
        assert.equal(await page.locator('h1').textContent(), `Velmora ${banner[1]}`);
    } finally {
        await browser.close();
        server.kill('SIGTERM');
    }
});
