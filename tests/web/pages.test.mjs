// The pages' sources (host/web/*.html) against the scripts they load: the walk's frame is made by
// velmora-page.js alone, into an empty <main id="screen"> of each page that shows the walk, and
// every other element a script looks up by its id is in the page. A page that kept a frame of
// its own, or lost an element the script needs, would show it only as a script that stops in
// the browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'host', 'web');
const read = (name) => readFileSync(join(web, name), 'utf8');
const all = (text, pattern) => [...text.matchAll(pattern)].map((m) => m[1]);

// The ids in markup, and the ids a script looks up with $('...'), less those it only tests for
// (if ($('...'))): a page may leave those out.
const idsIn = (html) => all(html, /\bid="([^"]+)"/g);
function lookedUp(script) {
    const optional = new Set(all(script, /if \(\$\('([^']+)'\)\)/g));
    return [...new Set(all(script, /\$\('([^']+)'\)/g))].filter((id) => !optional.has(id));
}

// The frame's markup, as velmora-page.js writes it into the placeholder.
const frame = read('velmora-page.js').match(/\$\('screen'\)\.innerHTML = `([^`]*)`/);
const frameIds = frame ? idsIn(frame[1]) : [];
const pages = readdirSync(web).filter((f) => f.endsWith('.html')).sort();

test('the walk frame is made once, by velmora-page.js', () => {
    assert.ok(frameIds.includes('glass') && frameIds.includes('touch'), `the frame's ids: ${frameIds.join(' ')}`);
    const twice = frameIds.filter((id, i) => frameIds.indexOf(id) !== i);
    assert.deepEqual(twice, [], 'ids the frame makes more than once');
});

test('each page carries the placeholder and what its scripts look up', async (t) => {
    assert.deepEqual(pages, ['edit.html', 'index.html']);
    for (const name of pages) {
        await t.test(name, () => {
            const html = read(name);
            const scripts = all(html, /<script src="([^"]+)"><\/script>/g);
            assert.ok(scripts.includes('velmora-page.js'), `${name} does not load velmora-page.js`);
            const placeholders = html.match(/<main id="screen">([\s\S]*?)<\/main>/g) ?? [];
            assert.deepEqual(placeholders, ['<main id="screen"></main>'], `${name}: not one empty <main id="screen">`);
            const ids = idsIn(html);
            assert.deepEqual(ids.filter((id) => frameIds.includes(id)), [], `${name} holds parts of the walk frame`);
            const there = new Set([...ids, ...frameIds]);
            for (const script of scripts) {
                const missing = lookedUp(read(script)).filter((id) => !there.has(id));
                assert.deepEqual(missing, [], `${name} lacks elements ${script} looks up`);
            }
        });
    }
});
