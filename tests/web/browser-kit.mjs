// What the browser tests share: the Chromium to drive and the page server to drive it at, and
// the walk's pictures read out of a page.
import { spawn, execFileSync } from 'node:child_process';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

// Chromium is the one on PATH, or VELMORA_CHROMIUM; empty when there is none. Nothing is
// downloaded.
export function findChromium() {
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

// The page server (host/web/serve.mjs, what `make serve` runs) for webDir on a loopback port
// the system picks; resolves with it and its address once it listens.
export function startServer(webDir) {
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

// Headless Chromium, as every browser test drives it; throws when there is none.
export async function launchChromium({ timeout = 90_000, args = [] } = {}) {
    const executablePath = findChromium();
    if (executablePath === '') {
        throw new Error('no chromium on PATH (scripts/install-deps installs it) and no VELMORA_CHROMIUM');
    }
    return chromium.launch({
        executablePath,
        // The sandbox stays on for users; Chromium refuses to start with it as root.
        chromiumSandbox: process.getuid?.() !== 0,
        args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync', ...args],
        timeout,
    });
}

// The canvas as 0xRRGGBB pixels.
export function canvasPicture(page) {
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

// The first walk frame the page was given, as 0xRRGGBB pixels.
export async function firstWalkFrame(page, timeout) {
    await page.waitForFunction(() => window.velmora.firstWalkFrame !== null, null, { timeout });
    return page.evaluate(() => {
        const f = window.velmora.firstWalkFrame;
        const rgb = new Array(f.width * f.height);
        for (let i = 0; i < rgb.length; ++i) {
            rgb[i] = (f.rgba[i * 4] << 16) | (f.rgba[i * 4 + 1] << 8) | f.rgba[i * 4 + 2];
        }
        return { width: f.width, height: f.height, rgb };
    });
}
