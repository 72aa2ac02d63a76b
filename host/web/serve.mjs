// A static file server for the page, on the loopback address only:
//     node host/web/serve.mjs FOLDER [PORT]
// PORT 0 (the default 8017 otherwise) lets the system pick one. The first line printed is the
// page's address, once the server listens.
import { createServer } from 'node:http';
import { createReadStream, realpathSync, statSync } from 'node:fs';
import { resolve, sep, extname } from 'node:path';

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.png': 'image/png',
};

const [folderArg, portArg = '8017'] = process.argv.slice(2);
if (folderArg === undefined || !/^\d+$/.test(portArg) || Number(portArg) > 65535) {
    console.error('usage: serve.mjs FOLDER [PORT]   (PORT 0 to 65535)');
    process.exit(2);
}
let root = resolve(folderArg);
try {
    statSync(resolve(root, 'index.html'));
    root = realpathSync(root);
} catch {
    console.error(`serve.mjs: ${root}/index.html: no such file (make web builds it)`);
    process.exit(2);
}

const server = createServer((request, response) => {
    const fail = (code, text) => {
        response.writeHead(code, { 'Content-Type': 'text/plain; charset=utf-8' });
        response.end(text + '\n');
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') {
        fail(405, 'only GET and HEAD');
        return;
    }
    let path;
    try {
        path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
        fail(400, 'bad address');
        return;
    }
    if (path.endsWith('/')) {
        path += 'index.html';
    }
    // Only files inside the folder, never a path that climbs out of it.
    const file = resolve(root, '.' + path);
    if (!file.startsWith(root + sep) || path.includes('\0')) {
        fail(404, 'not found');
        return;
    }
    let size = 0;
    let real;
    try {
        // A link is followed only to a file inside the folder, as a path is.
        real = realpathSync(file);
        if (!real.startsWith(root + sep)) {
            throw new Error('outside the folder');
        }
        const info = statSync(real);
        if (!info.isFile()) {
            throw new Error('not a file');
        }
        size = info.size;
    } catch {
        fail(404, 'not found');
        return;
    }
    response.writeHead(200, {
        'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
        'Content-Length': size,
        'Cache-Control': 'no-cache',
    });
    if (request.method === 'HEAD') {
        response.end();
        return;
    }
    createReadStream(real).on('error', () => response.destroy()).pipe(response);
});
server.listen(Number(portArg), '127.0.0.1', () => {
    console.log(`http://127.0.0.1:${server.address().port}/`);
});
for (const signal of ['SIGINT', 'SIGTERM']) {
    process.on(signal, () => server.close(() => process.exit(0)));
}
