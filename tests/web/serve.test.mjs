// The page server (host/web/serve.mjs, what `make serve` runs): files inside its folder with the
// types a browser needs (application/wasm for streaming compilation), nothing outside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { request } from 'node:http';

const serve = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'host', 'web', 'serve.mjs');

// A raw request, so that the path reaches the server as written (fetch would normalise "..").
function get(port, path) {
    return new Promise((done, fail) => {
        const r = request({ host: '127.0.0.1', port, path, method: 'GET' }, (response) => {
            let body = '';
            response.on('data', (chunk) => { body += chunk; });
            response.on('end', () => done({ status: response.statusCode, type: response.headers['content-type'], body }));
        });
        r.on('error', fail);
        r.end();
    });
}

test('page server', { timeout: 60_000 }, async (t) => {
    const top = mkdtempSync(join(tmpdir(), 'velmora-serve-'));
    const site = join(top, 'site');
    mkdirSync(join(site, 'sub'), { recursive: true });
    writeFileSync(join(site, 'index.html'), '<p>page</p>');
    writeFileSync(join(site, 'velmora.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
    writeFileSync(join(top, 'secret.txt'), 'not to be served');
    mkdirSync(join(top, 'outside'));
    writeFileSync(join(top, 'outside', 'secret.txt'), 'not to be served');
    // Links out of the folder, to a file and to a folder, and one that stays inside.
    symlinkSync(join(top, 'secret.txt'), join(site, 'linked.txt'));
    symlinkSync('../secret.txt', join(site, 'sub', 'relative.txt'));
    symlinkSync(join(top, 'outside'), join(site, 'outside'));
    symlinkSync('index.html', join(site, 'home.html'));
    const server = spawn(process.execPath, [serve, site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    t.after(() => { server.kill('SIGTERM'); rmSync(top, { recursive: true, force: true }); });
    const address = await new Promise((done) => {
        let out = '';
        server.stdout.on('data', (chunk) => {
            out += chunk;
            const m = out.match(/^http:\/\/127\.0\.0\.1:(\d+)\/\n/);
            if (m) {
                done(Number(m[1]));
            }
        });
    });

    const cases = [
        // path, status, type (for 200)
        ['/', 200, 'text/html; charset=utf-8', '<p>page</p>'],
        ['/index.html?mode=2', 200, 'text/html; charset=utf-8', '<p>page</p>'],
        ['/velmora.wasm', 200, 'application/wasm'],
        ['/missing.js', 404],
        ['/sub', 404],
        ['/../secret.txt', 404],
        ['/%2e%2e/secret.txt', 404],
        ['/sub/..%2f..%2fsecret.txt', 404],
        ['/%00', 404],
        ['/%zz', 400],
        ['/linked.txt', 404],
        ['/sub/relative.txt', 404],
        ['/outside/secret.txt', 404],
        ['/home.html', 200, 'text/html; charset=utf-8', '<p>page</p>'],
    ];
    for (const [path, status, type, body] of cases) {
        const got = await get(address, path);
        assert.equal(got.status, status, `${path}: status`);
        assert.ok(!got.body.includes('not to be served'), `${path}: a file outside the folder`);
        if (type !== undefined) {
            assert.equal(got.type, type, `${path}: type`);
        }
        if (body !== undefined) {
            assert.equal(got.body, body, `${path}: body`);
        }
    }
});
