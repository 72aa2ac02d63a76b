// The README's picture of the world editor: the hall of mirrors with the walk's rays drawn on
// the map, taken in headless Chromium from the browser build (scripts/make-docs, make docs, runs it).
//
//     node scripts/editor-picture.mjs WEB_DIR OUT.png
//
// Chromium is the one on PATH, or VELMORA_CHROMIUM; playwright-core is tests/web's.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const [webDir, out] = process.argv.slice(2).map((p) => p && resolve(p));
if (!webDir || !out || !existsSync(join(webDir, 'edit.html'))) {
    console.error('usage: node scripts/editor-picture.mjs WEB_DIR OUT.png (WEB_DIR from make web)');
    process.exit(2);
}
const { chromium } = createRequire(join(root, 'tests', 'web', 'package.json'))('playwright-core');
const executablePath = process.env.VELMORA_CHROMIUM ||
    execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();

const server = spawn(process.execPath, [join(root, 'host', 'web', 'serve.mjs'), webDir, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise((done) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
        text += chunk;
        const m = text.match(/^(http:\/\/127\.0\.0\.1:\d+\/)\n/);
        if (m) {
            done(m[1]);
        }
    });
});
const browser = await chromium.launch({ executablePath, chromiumSandbox: process.getuid?.() !== 0, args: ['--disable-gpu'] });
try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 860 } });
    await page.goto(address + 'edit.html?level=hall.lvl');
    await page.waitForFunction(() => window.velmoraEdit && window.velmoraEdit.ready, null, { timeout: 120_000 });
    // In the gallery, looking along it a little askew: the rays run between the mirrors.
    await page.evaluate(() => {
        window.Module._velmoraEditWalkFrom(Math.round(4.2 * 65536), Math.round(2.5 * 65536), Math.round(340 * 65536 / 360));
        document.getElementById('rays').click();
    });
    const frames = await page.evaluate(() => window.velmora.frames);
    await page.waitForFunction((n) => window.velmora.frames > n + 5, frames, { timeout: 60_000 });
    await page.screenshot({ path: out, clip: { x: 0, y: 0, width: 1400, height: 860 } });
} finally {
    await browser.close();
    server.kill('SIGTERM');
}
