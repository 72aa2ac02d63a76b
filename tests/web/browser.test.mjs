// The page in a real browser: headless Chromium, driven by playwright-core, against the page
// server (host/web/serve.mjs, what `make serve` runs) on a loopback port the system picks.
//
//     VELMORA_WEB_DIR=build/web node --test tests/web/browser.test.mjs
//
// Chromium is the one on PATH, or VELMORA_CHROMIUM. Nothing is downloaded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { deflateRawSync } from 'node:zlib';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readPng, readPngBuffer, comparePictures, inRateStrip } from './png.mjs';
import { launchChromium, startServer, canvasPicture, firstWalkFrame } from './browser-kit.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..');
const webDir = process.env.VELMORA_WEB_DIR && resolve(process.env.VELMORA_WEB_DIR);
// The replay runners, native and built for node, and the data they read, for the recordings the
// page makes.
const replayNative = process.env.VELMORA_REPLAY && resolve(process.env.VELMORA_REPLAY);
const replayJs = process.env.VELMORA_REPLAY_JS && resolve(process.env.VELMORA_REPLAY_JS);
const dataDir = process.env.VELMORA_DATA_DIR && resolve(process.env.VELMORA_DATA_DIR);

// Generous waits: the machine may be small and busy.
const kStartMs = 90_000;
const kStepMs = 30_000;

let server = null;
let address = '';
let browser = null;

before(async () => {
    assert.ok(webDir && existsSync(join(webDir, 'velmora.wasm')), `VELMORA_WEB_DIR (${webDir}) holds no page: make web`);
    ({ server, address } = await startServer(webDir));
    browser = await launchChromium({ timeout: kStartMs });
});

after(async () => {
    await browser?.close();
    server?.kill('SIGTERM');
});

async function openPage(query, options = {}) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 }, ...options });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    // Nothing the page asks for is missing (the icon is drawn, not fetched).
    page.on('response', (r) => { if (r.status() >= 400) { problems.push(`${r.status()} ${r.url()}`); } });
    page.on('close', () => context.close().catch(() => {}));
    await page.goto(address + query);
    return { page, problems };
}

// Waits until the program has started n more frames.
async function framesLater(page, n) {
    const start = await page.evaluate(() => window.velmora.frames);
    await page.waitForFunction((until) => window.velmora.frames >= until, start + n, { timeout: kStepMs });
}

test('mode 2 in Chromium: start view, walk, rate and Esc', { timeout: 300_000 }, async (t) => {
    const { page, problems } = await openPage('?mode=2');

    await t.test('the first walk frame is the replay\'s start view outside the rate strip', async () => {
        await page.waitForFunction(() => window.velmora.firstWalkFrame !== null, null, { timeout: kStartMs });
        const first = await page.evaluate(() => {
            const f = window.velmora.firstWalkFrame;
            const rgb = new Array(f.width * f.height);
            for (let i = 0; i < rgb.length; ++i) {
                rgb[i] = (f.rgba[i * 4] << 16) | (f.rgba[i * 4 + 1] << 8) | f.rgba[i * 4 + 2];
            }
            return { width: f.width, height: f.height, rgb, firstPictureMs: window.velmora.firstPictureMs };
        });
        t.diagnostic(`first picture ${first.firstPictureMs.toFixed(0)} ms after navigation`);
        const golden = readPng(join(root, 'tests', 'goldens', 'start-320x200', 'frame-00000.png'));
        assert.equal(comparePictures(golden, first, { skipRateStrip: true }), '');
    });

    // The program's own frame loop, counted in the page over three seconds. A busy machine may
    // slow one stretch: the best of three stretches counts.
    await t.test('the frame rate is at least 65 fps over three seconds', async () => {
        const rates = [];
        for (let i = 0; i < 3 && !(rates.length > 0 && Math.max(...rates) >= 65); ++i) {
            const start = await page.evaluate(() => ({ frames: window.velmora.frames, ms: performance.now() }));
            const end = await page.waitForFunction((s) => {
                const ms = performance.now();
                return ms - s.ms >= 3000 ? { frames: window.velmora.frames, ms } : null;
            }, start, { timeout: kStepMs, polling: 50 }).then((h) => h.jsonValue());
            rates.push((end.frames - start.frames) * 1000 / (end.ms - start.ms));
        }
        t.diagnostic(`rates ${rates.map((r) => r.toFixed(1)).join(', ')} fps`);
        assert.ok(Math.max(...rates) >= 65, `frame rate ${rates.map((r) => r.toFixed(1)).join(', ')} fps`);
    });

    await t.test('the desktop page draws no touch control, and the icon is the program\'s', async () => {
        assert.equal(await page.evaluate(() => window.velmora.touch), false);
        assert.equal(await page.locator('#touch').isVisible(), false);
        assert.equal(await page.locator('#stick').isVisible(), false);
        assert.match(await page.getAttribute('#icon', 'href'), /^data:image\/png;base64,/);
    });

    await t.test('holding ArrowUp for half a second changes the picture', async () => {
        // Without input the view stands still, so that a change is the walk's.
        const still = await canvasPicture(page);
        await framesLater(page, 10);
        assert.equal(comparePictures(still, await canvasPicture(page), { skipRateStrip: true }), '',
                     'the picture changed without input');
        await page.keyboard.down('ArrowUp');
        await page.waitForTimeout(500);
        await page.keyboard.up('ArrowUp');
        await framesLater(page, 3);
        const walked = await canvasPicture(page);
        assert.notEqual(comparePictures(still, walked, { skipRateStrip: true }), '',
                        'the picture after holding ArrowUp is the one before');
    });

    // The view turns while ArrowLeft is held; once the page has lost the focus it stands, but
    // for what moves by itself (the flickering wall, the banner; the drifting sky is turned
    // off with S): far fewer pixels change.
    await t.test('a key held when the page loses the focus is let go', async () => {
        const changed = async () => {
            const a = await canvasPicture(page);
            await framesLater(page, 4);
            const b = await canvasPicture(page);
            return a.rgb.filter((p, i) => p !== b.rgb[i]).length;
        };
        // On a busy machine a key may reach the program some frames after it was pressed, so
        // each state is waited for (within kStepMs) rather than taken after a fixed frame count.
        const until = async (done) => {
            const deadline = Date.now() + kStepMs;
            let count = await changed();
            while (!done(count) && Date.now() < deadline) {
                count = await changed();
            }
            return count;
        };
        const { width, height } = await canvasPicture(page);
        const aTurn = width * height / 4;
        await page.keyboard.press('KeyS');
        await page.keyboard.down('ArrowLeft');
        const turning = await until((n) => n > aTurn);
        await page.evaluate(() => window.dispatchEvent(new Event('blur')));
        const standing = await until((n) => n * 4 < turning);
        await page.keyboard.up('ArrowLeft');
        await page.keyboard.press('KeyS');
        t.diagnostic(`pixels changed in 4 frames: ${turning} turning, ${standing} after the focus went`);
        assert.ok(turning > aTurn, `${turning} pixels changed while ArrowLeft was held: no turn`);
        assert.ok(standing * 4 < turning, `${standing} pixels changed after the focus went, ${turning} while turning`);
    });

    // A click captures the mouse; Esc then only frees it (the browser's), and the walk goes on.
    await t.test('with the mouse captured, Esc does not end the walk', async () => {
        await page.click('#glass');
        await page.waitForFunction(() => document.pointerLockElement !== null, null, { timeout: kStepMs });
        await page.getByText('The mouse is captured').waitFor({ timeout: kStepMs });
        await page.keyboard.press('Escape');
        await framesLater(page, 10);
        assert.equal(await page.evaluate(() => window.velmora.ended), null, 'Esc ended the walk');
        // The browser frees the mouse; a moment later Esc is the PC's again.
        const freed = await page.evaluate(() => { document.exitPointerLock(); return performance.now(); });
        await page.waitForFunction((t) => document.pointerLockElement === null && performance.now() > t + 500,
                                   freed, { timeout: kStepMs });
    });

    // Pressed, the button records the walk; pressed again, the browser gets a WebM file of it,
    // 960x720, spanning the time between the presses, with the turn in it. The recorder takes
    // frames at the browser's own rate, not the program's.
    await t.test('Save video records the walk while it is pressed', async () => {
        await page.click('#record');
        assert.equal(await page.getAttribute('#record', 'aria-pressed'), 'true');
        const startMs = await page.evaluate(() => performance.now());
        await page.keyboard.down('ArrowLeft');
        await framesLater(page, 140);
        await page.keyboard.up('ArrowLeft');
        const download = page.waitForEvent('download', { timeout: kStepMs });
        const spanMs = (await page.evaluate(() => performance.now())) - startMs;
        await page.click('#record');
        const file = await download;
        assert.equal(file.suggestedFilename(), 'velmora-walk.webm');
        const saved = join(mkdtempSync(join(tmpdir(), 'velmora-video-')), 'walk.webm');
        await file.saveAs(saved);
        assert.equal(await page.getAttribute('#record', 'aria-pressed'), 'false');
        const frames = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0',
            '-show_entries', 'frame=width,height,best_effort_timestamp_time', '-of', 'json', saved],
            { encoding: 'utf8' })).frames;
        const hashes = execFileSync('ffmpeg', ['-v', 'error', '-i', saved, '-f', 'framemd5', '-'],
                                    { encoding: 'utf8' }).split('\n').filter((l) => l && !l.startsWith('#'))
            .map((l) => l.split(',').pop().trim());
        rmSync(dirname(saved), { recursive: true, force: true });
        const recordedS = Number(frames.at(-1).best_effort_timestamp_time) -
                          Number(frames[0].best_effort_timestamp_time);
        t.diagnostic(`${frames.length} frames over ${recordedS.toFixed(2)} s recorded, ` +
                     `${(spanMs / 1000).toFixed(2)} s between the presses`);
        assert.ok(frames.length >= 2, `${frames.length} frames`);
        assert.deepEqual([frames[0].width, frames[0].height], [960, 720]);
        assert.ok(recordedS >= spanMs / 2000, `${recordedS} s recorded of ${spanMs / 1000} s`);
        assert.notEqual(hashes[0], hashes.at(-1), 'the turn is not in the video');
    });

    await t.test('Escape ends the program and the page says so', async () => {
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => window.velmora.ended !== null, null, { timeout: kStepMs });
        assert.equal(await page.evaluate(() => window.velmora.ended), 0);
        await page.getByText('The walk has ended.').waitFor({ timeout: kStepMs });
        assert.ok(await page.getByRole('button', { name: 'Start again' }).isVisible());
        // Over the picture, not beside it.
        const panel = await page.locator('#ended').boundingBox();
        const shown = await page.locator('#glass').boundingBox();
        assert.ok(panel.x >= shown.x && panel.x + panel.width <= shown.x + shown.width + 0.5 &&
                  panel.y >= shown.y && panel.y + panel.height <= shown.y + shown.height + 0.5,
                  `the panel ${JSON.stringify(panel)} is not over the picture ${JSON.stringify(shown)}`);
    });

    assert.deepEqual(problems, [], 'errors in the page');
    await page.close();
});

// Without a mode the PC's text screen shows the report and the menu, and the digit typed on the
// page chooses the mode, as on the PC.
test('without a mode the text screen asks, and 7 starts 400x300', { timeout: 120_000 }, async () => {
    const { page, problems } = await openPage('');
    // The menu is on the screen once it holds a good deal of lit text.
    await page.waitForFunction(() => {
        const c = document.getElementById('picture');
        if (window.velmora.firstPictureMs === null) {
            return false;
        }
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let lit = 0;
        for (let i = 0; i < d.length; i += 4) {
            lit += d[i] | d[i + 1] | d[i + 2] ? 1 : 0;
        }
        return lit > 5000;
    }, null, { timeout: kStartMs, polling: 100 });
    const text = await canvasPicture(page);
    assert.deepEqual([text.width, text.height], [720, 400], 'the text screen');
    assert.equal(await page.evaluate(() => window.velmora.frames), 0, 'the walk began without a choice');
    // The mouse is the walk's: a click on the menu's text screen captures nothing.
    await page.click('#glass');
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => document.pointerLockElement), null, 'the menu captured the mouse');
    assert.equal(await page.textContent('#status'), '');
    assert.equal(await page.evaluate(() => window.velmora.frames), 0, 'the walk began without a choice');
    await page.keyboard.press('Digit7');
    await page.waitForFunction(() => window.velmora.frames > 0, null, { timeout: kStartMs });
    const picture = await canvasPicture(page);
    assert.deepEqual([picture.width, picture.height], [400, 300]);
    assert.deepEqual(problems, [], 'errors in the page');
    await page.close();
});

// The pictures the page kept with velmora.shot(), as { frame, width, height, rgb }.
async function shots(page) {
    return page.evaluate(() => window.velmora.shots.map((s) => {
        const rgb = new Array(s.width * s.height);
        for (let i = 0; i < rgb.length; ++i) {
            rgb[i] = (s.rgba[i * 4] << 16) | (s.rgba[i * 4 + 1] << 8) | s.rgba[i * 4 + 2];
        }
        return { frame: s.frame, width: s.width, height: s.height, rgb };
    }));
}

// Asks the page for the picture at the next frame boundary and waits for it.
async function shot(page) {
    const before = await page.evaluate(() => window.velmora.shots.length);
    await page.evaluate(() => window.velmora.shot());
    await page.waitForFunction((n) => window.velmora.shots.length > n, before, { timeout: kStepMs });
}

// A replay runner (native, or for node) on a recording: its pictures in a new folder.
function replayRecording(text, native) {
    const work = mkdtempSync(join(tmpdir(), 'velmora-page-recording-'));
    const script = join(work, 'walk.txt');
    writeFileSync(script, text);
    const out = join(work, 'replay');
    const args = ['--script', script, '--png', out];
    const [file, argv] = native ? [replayNative, args] : [process.execPath, [replayJs, ...args]];
    return new Promise((done) => {
        execFile(file, argv, { cwd: dataDir, timeout: 300_000, maxBuffer: 1 << 24 },
                 (error, stdout, stderr) => done({ error, output: stdout + stderr, out }));
    });
}

// Every kept picture against the replay's picture of the frame it names (the rate text aside:
// the page's rate is its own).
function compareShots(kept, out) {
    const problems = [];
    for (const s of kept) {
        const file = join(out, `frame-${String(s.frame).padStart(5, '0')}.png`);
        if (!existsSync(file)) {
            problems.push(`frame ${s.frame}: the replay wrote no such picture`);
            continue;
        }
        const diff = comparePictures(readPng(file), s, { skipRateStrip: true });
        if (diff !== '') {
            problems.push(`frame ${s.frame}: ${diff}`);
        }
    }
    return problems;
}

// The mouse lines of a recording: the summed motion.
function recordedMotion(text) {
    let x = 0, y = 0;
    for (const line of text.split('\n')) {
        const m = line.match(/^\d+ mouse (-?\d+) (-?\d+) \d+$/);
        if (m) {
            x += Number(m[1]);
            y += Number(m[2]);
        }
    }
    return { x, y };
}

// Captures the mouse (a click on the picture), moves it by steps, and frees it again so that
// the next Esc is the PC's.
async function moveCapturedMouse(page, moves) {
    // The click is at the picture's centre, where the moves start.
    const box = await page.locator('#glass').boundingBox();
    let at = { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
    await page.mouse.click(at.x, at.y);
    await page.waitForFunction(() => document.pointerLockElement !== null, null, { timeout: kStepMs });
    for (const [dx, dy] of moves) {
        at = { x: at.x + dx, y: at.y + dy };
        await page.mouse.move(at.x, at.y, { steps: 4 });
        await framesLater(page, 2);
    }
    const freed = await page.evaluate(() => { document.exitPointerLock(); return performance.now(); });
    await page.waitForFunction((t) => document.pointerLockElement === null && performance.now() > t + 500,
                               freed, { timeout: kStepMs });
}

// Esc ends the run; the recording comes as a download.
async function endAndDownload(page) {
    const download = page.waitForEvent('download', { timeout: kStepMs });
    await page.keyboard.press('Escape');
    const file = await (await download).path();
    await page.waitForFunction(() => window.velmora.ended !== null, null, { timeout: kStepMs });
    return readFileSync(file, 'utf8');
}

test('a walk recorded on the page replays to its pictures and plays back when dropped',
     { timeout: 600_000 }, async (t) => {
    assert.ok(replayNative && existsSync(replayNative), `VELMORA_REPLAY (${replayNative}) is no file: make web`);
    assert.ok(replayJs && existsSync(replayJs), `VELMORA_REPLAY_JS (${replayJs}) is no file`);
    assert.ok(dataDir && existsSync(join(dataDir, 'resource.dat')), `VELMORA_DATA_DIR (${dataDir}) holds no data`);
    let recording = '';
    let replayed = '';

    await t.test('?mode=2&record: held and tapped keys and the mouse, saved when Esc ends it', async () => {
        const { page, problems } = await openPage('?mode=2&record');
        await page.waitForFunction(() => window.velmora.firstWalkFrame !== null, null, { timeout: kStartMs });
        await shot(page);
        await page.keyboard.down('ArrowUp');
        await framesLater(page, 20);
        await page.keyboard.up('ArrowUp');
        await shot(page);
        await page.keyboard.press('KeyF');
        await page.keyboard.press('ArrowLeft');
        await page.keyboard.press('ArrowLeft');
        await framesLater(page, 5);
        await shot(page);
        await moveCapturedMouse(page, [[40, 0], [30, -10], [-15, 20]]);
        await shot(page);
        await page.keyboard.down('Numpad2');
        await framesLater(page, 15);
        await page.keyboard.up('Numpad2');
        await shot(page);
        const kept = await shots(page);
        const motion = await page.evaluate(() => window.velmora.motion);
        recording = await endAndDownload(page);
        assert.equal(await page.evaluate(() => window.velmora.ended), 0);
        assert.equal(await page.evaluate(() => window.velmora.recording), recording, 'the download is the recording');
        await page.getByText('Save the recording').waitFor({ timeout: kStepMs });

        const lines = recording.split('\n');
        assert.match(lines[0], /^# velmora 1\.0 recording, mode 2 \(320x200\)$/);   // the format's number
        assert.match(recording, /\n\d+ key down up\n/, 'no held key');
        // A tap's make and break may reach the program in one frame (a tap) or in two.
        assert.match(recording, /\n\d+ key (tap|down) f\n/, 'no tapped key');
        assert.match(recording, /\n\d+ key up 0x60\n/, "no grey key's prefix");
        // Esc ends the walk: its make and break in one frame (a tap) or two, or its break after
        // the last frame, unrecorded.
        assert.match(recording, /\n\d+ key (tap|down|up) esc\n$/, 'the recording does not end with Esc');
        assert.ok(motion.x !== 0 && motion.y !== 0, `the page saw no mouse motion (${JSON.stringify(motion)})`);
        assert.deepEqual(recordedMotion(recording), motion, 'the recorded motion is not the mouse\'s');

        t.diagnostic(`frames kept: ${kept.map((s) => s.frame).join(', ')}`);
        assert.equal(kept.length, 5);
        for (const native of [true, false]) {
            const run = await replayRecording(recording, native);
            const runner = native ? 'the native replay runner' : 'the replay runner for node';
            assert.equal(run.error, null, `${runner} failed: ${run.error}\n${run.output}`);
            assert.deepEqual(compareShots(kept, run.out), [], `the pictures of ${runner} are in ${run.out}`);
            replayed = native ? run.out : replayed;
        }
        assert.deepEqual(problems, [], 'errors in the page');
        await page.close();
    });

    await t.test('the recording dropped on the page plays in its mode and ends by itself', async () => {
        assert.notEqual(recording, '', 'no recording to drop');
        const { page, problems } = await openPage('');
        await page.waitForFunction(() => window.velmora.firstPictureMs !== null, null, { timeout: kStartMs });
        const dataTransfer = await page.evaluateHandle((text) => {
            const d = new DataTransfer();
            d.items.add(new File([text], 'walk.txt', { type: 'text/plain' }));
            return d;
        }, recording);
        await page.dispatchEvent('body', 'drop', { dataTransfer });
        await page.waitForFunction(() => location.hash.startsWith('#play=') && window.velmora &&
                                         window.velmora.firstWalkFrame !== null, null, { timeout: kStartMs });
        // Pictures along the way, each the replay's of the frame it names.
        for (let i = 0; i < 4; ++i) {
            const ended = await page.evaluate(() => window.velmora.ended !== null);
            if (ended) {
                break;
            }
            await page.evaluate(() => window.velmora.shot());
            await page.waitForTimeout(300);
        }
        await page.waitForFunction(() => window.velmora.ended !== null, null, { timeout: kStepMs * 4 });
        assert.equal(await page.evaluate(() => window.velmora.ended), 0);
        const kept = await shots(page);
        t.diagnostic(`frames kept in the playback: ${kept.map((s) => s.frame).join(', ')}`);
        assert.ok(kept.length > 0, 'no picture kept while the recording played');
        assert.deepEqual(compareShots(kept, replayed), []);
        const lastFrame = Number(recording.trimEnd().split('\n').pop().split(' ')[0]);
        const frames = await page.evaluate(() => window.velmora.frames);
        assert.equal(frames, lastFrame + 1, 'the playback did not end on the frame after the recording\'s last');
        assert.equal(await page.evaluate(() => window.velmora.recording), null, 'a playback is not recorded');
        assert.deepEqual(problems, [], 'errors in the page');
        await page.close();
    });
});

// The window's mouse sensitivity, from the address.
test('?mouse-sensitivity=0.5 halves the motion the program is given', { timeout: 300_000 }, async () => {
    const { page, problems } = await openPage('?mode=2&record&mouse-sensitivity=0.5');
    await page.waitForFunction(() => window.velmora.firstWalkFrame !== null, null, { timeout: kStartMs });
    await moveCapturedMouse(page, [[41, 0], [30, 17]]);
    const motion = await page.evaluate(() => window.velmora.motion);
    const recording = await endAndDownload(page);
    assert.ok(motion.x > 0 && motion.y > 0, `the page saw no mouse motion (${JSON.stringify(motion)})`);
    // The fractions add up from one motion to the next: of a motion that only grows, the
    // program is given the whole half of it.
    assert.deepEqual(recordedMotion(recording), { x: Math.trunc(motion.x / 2), y: Math.trunc(motion.y / 2) });
    assert.deepEqual(problems, [], 'errors in the page');
    await page.close();
});

// What the page cannot take from its address ends the run at once, with status 2 and the reason
// on the page, as the window's command line does.
test('a bad value or a bad recording in the address ends with status 2 and says why', { timeout: 300_000 },
     async () => {
    const cases = [
        { query: '?mode=2&mouse-sensitivity=fast', says: '--mouse-sensitivity: fast is not a factor' },
        { query: `#play=${encodeURIComponent('0 key tap f\n1 key smash f\n')}`, says: "line 2: 'smash' is not down, up or tap" },
    ];
    for (const c of cases) {
        const { page } = await openPage(c.query);
        await page.waitForFunction(() => window.velmora.ended !== null, null, { timeout: kStartMs });
        assert.equal(await page.evaluate(() => window.velmora.ended), 2, c.query);
        await page.getByText(c.says).waitFor({ timeout: kStepMs });
        assert.equal(await page.evaluate(() => window.velmora.frames), 0, `${c.query}: the walk began`);
        await page.close();
    }
});

// A level of the bundle by its name, and a level carried in the address itself: each first walk
// frame is the native replay's start view of that world, and the title names the level.
test('levels: ?level=NAME of the bundle, #level=DATA of the address', { timeout: 300_000 }, async (t) => {
    const cases = [
        { what: '?level=maze.lvl', query: '?mode=3&level=maze.lvl', golden: 'maze', title: 'Velmora - The Maze' },
        {
            what: '#level= with the hall of mirrors',
            query: '?mode=3#level=' + deflateRawSync(readFileSync(join(root, 'levels', 'hall.lvl'))).toString('base64url'),
            golden: 'hall',
            title: 'Velmora - Hall of Mirrors',
        },
    ];
    for (const c of cases) {
        await t.test(c.what, async () => {
            const { page, problems } = await openPage(c.query);
            const first = await firstWalkFrame(page, kStartMs);
            const golden = readPng(join(root, 'tests', 'goldens', c.golden, 'frame-00000.png'));
            assert.equal(comparePictures(golden, first, { skipRateStrip: true }), '');
            assert.equal(await page.title(), c.title);
            assert.deepEqual(problems, [], 'errors in the page');
            await page.close();
        });
    }
    await t.test('a level name that is a path, or data that is not a level, is refused', async () => {
        for (const [query, text] of [['?mode=3&level=../resource.dat', '?level= takes the name of a level file'],
                                     ['?mode=3#level=not-deflated', 'The level in the address (#level=) cannot be read']]) {
            const { page, problems } = await openPage(query);
            await page.getByText(text).waitFor({ timeout: kStepMs });
            assert.equal(await page.evaluate(() => window.velmora.ended), 2, query);
            assert.equal(await page.evaluate(() => window.velmora.frames), 0, query);
            assert.deepEqual(problems, [], 'errors in the page');
            await page.close();
        }
    });
});

// Waits until the picture stands still: two pictures ten frames apart are the same.
async function standingPicture(page) {
    const deadline = Date.now() + kStepMs;
    for (;;) {
        const a = await canvasPicture(page);
        await framesLater(page, 10);
        const b = await canvasPicture(page);
        if (comparePictures(a, b, { skipRateStrip: true }) === '' || Date.now() > deadline) {
            return b;
        }
    }
}

// Until the picture differs from `from` (or kStepMs have passed): the picture then.
async function changedFrom(page, from) {
    const deadline = Date.now() + kStepMs;
    let now = await canvasPicture(page);
    while (comparePictures(from, now, { skipRateStrip: true }) === '' && Date.now() < deadline) {
        await framesLater(page, 2);
        now = await canvasPicture(page);
    }
    return now;
}

// Fingers on the touch screen, through the browser's own touch input (multi-touch).
function touchScreen(page, cdp) {
    const down = new Map();
    const send = (type) => cdp.send('Input.dispatchTouchEvent', {
        type, touchPoints: [...down.entries()].map(([id, p]) => ({ id, x: p.x, y: p.y })),
    });
    return {
        async press(id, x, y) { down.set(id, { x, y }); await send('touchStart'); },
        async move(id, x, y) { down.set(id, { x, y }); await send('touchMove'); },
        async release(id) {
            down.delete(id);
            await send(down.size === 0 ? 'touchEnd' : 'touchMove');
        },
    };
}

async function centreOf(page, selector) {
    const r = await page.locator(selector).boundingBox();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2, r };
}

test('touch controls: the stick walks, a drag turns, both at once, the floor button', { timeout: 300_000 }, async (t) => {
    const { page, problems } = await openPage('?mode=2&touch=1', { hasTouch: true, isMobile: false });
    await page.waitForFunction(() => window.velmora.frames > 0, null, { timeout: kStartMs });
    assert.equal(await page.evaluate(() => window.velmora.touch), true);
    assert.ok(await page.locator('#stick').isVisible(), 'no stick drawn');
    const cdp = await page.context().newCDPSession(page);
    const fingers = touchScreen(page, cdp);
    const stick = await centreOf(page, '#stick');
    const glass = (await page.locator('#glass').boundingBox());
    // A drag starts in the middle of the picture, well away from the stick and the buttons.
    const dragAt = { x: glass.x + glass.width / 2, y: glass.y + glass.height / 3 };

    await t.test('the stick held up walks', async () => {
        const still = await standingPicture(page);
        await fingers.press(0, stick.x, stick.y);
        await fingers.move(0, stick.x, stick.y - stick.r.height / 2);
        assert.deepEqual(await page.evaluate(() => window.velmora.stickHeld), ['up']);
        const walked = await changedFrom(page, still);
        await fingers.release(0);
        assert.notEqual(comparePictures(still, walked, { skipRateStrip: true }), '', 'the stick held up did not walk');
        assert.deepEqual(await page.evaluate(() => window.velmora.stickHeld), []);
    });

    await t.test('a drag across turns', async () => {
        const still = await standingPicture(page);
        await fingers.press(1, dragAt.x, dragAt.y);
        for (let i = 1; i <= 10; ++i) {
            await fingers.move(1, dragAt.x + i * 8, dragAt.y);
        }
        await fingers.release(1);
        const turned = await changedFrom(page, still);
        assert.notEqual(comparePictures(still, turned, { skipRateStrip: true }), '', 'the drag did not turn');
        assert.equal(await page.evaluate(() => window.velmora.dragged), 80);
    });

    await t.test('two fingers walk and turn at once', async () => {
        await standingPicture(page);
        const before = await page.evaluate(() => window.velmora.dragged);
        await fingers.press(0, stick.x, stick.y);
        await fingers.move(0, stick.x, stick.y - stick.r.height / 2);
        await fingers.press(1, dragAt.x, dragAt.y);
        for (let i = 1; i <= 5; ++i) {
            await fingers.move(1, dragAt.x - i * 8, dragAt.y);
        }
        // While the drag turned, the stick still held the walk.
        assert.deepEqual(await page.evaluate(() => window.velmora.stickHeld), ['up']);
        assert.equal(await page.evaluate(() => window.velmora.dragged) - before, -40);
        await framesLater(page, 5);
        await fingers.release(1);
        await fingers.release(0);
        assert.deepEqual(await page.evaluate(() => window.velmora.stickHeld), []);
    });

    await t.test('the sky and floor buttons toggle the sky and the floor', async () => {
        // The sky drifts: off first, so that the picture stands still.
        const sky = await centreOf(page, '[data-key="sky"]');
        const withSky = await standingPicture(page);
        await page.touchscreen.tap(sky.x, sky.y);
        await changedFrom(page, withSky);
        const still = await standingPicture(page);
        const floor = await centreOf(page, '[data-key="floor"]');
        await page.touchscreen.tap(floor.x, floor.y);
        const without = await changedFrom(page, still);
        assert.notEqual(comparePictures(still, without, { skipRateStrip: true }), '', 'no floor change');
        await page.touchscreen.tap(floor.x, floor.y);
        // Held against the picture the page settles to once it has changed, not the first one
        // that differs, as the picture with the floor was a settled one.
        await changedFrom(page, without);
        const back = await standingPicture(page);
        assert.equal(comparePictures(still, back, { skipRateStrip: true }), '', 'the floor did not come back');
        await page.touchscreen.tap(sky.x, sky.y);
    });

    assert.deepEqual(problems, [], 'errors in the page');
    await page.close();
});

// The page's sharp scaling against an exact model: the largest 4:3 area of the room, centred, in
// it every display pixel the same size; a page pixel wholly inside one display pixel has its
// colour, one that an edge crosses mixes the display pixels by how much of it each covers.
function sharpModelErrors(picture, shown) {
    const cover = (j, from, to) => {
        const start = j * from, end = start + from;
        return { first: Math.floor(start / to), last: Math.floor((end - 1) / to) };
    };
    const share = (j, from, to, span) => span.first === span.last ? 1 : ((span.first + 1) * to - j * from) / from;
    let wrong = 0;
    let soft = 0;
    const at = (x, y) => picture.rgb[y * picture.width + x];
    for (let y = 0; y < shown.height; ++y) {
        const sy = cover(y, picture.height, shown.height);
        const fy = share(y, picture.height, shown.height, sy);
        for (let x = 0; x < shown.width; ++x) {
            const sx = cover(x, picture.width, shown.width);
            const got = shown.rgb[y * shown.width + x];
            if (sx.first === sx.last && sy.first === sy.last) {
                wrong += got !== at(sx.first, sy.first) ? 1 : 0;
                continue;
            }
            soft += 1;
            const fx = share(x, picture.width, shown.width, sx);
            for (const shift of [0, 8, 16]) {
                const c = (px, py) => (at(px, py) >> shift) & 0xff;
                const want = fy * (fx * c(sx.first, sy.first) + (1 - fx) * c(sx.last, sy.first)) +
                             (1 - fy) * (fx * c(sx.first, sy.last) + (1 - fx) * c(sx.last, sy.last));
                if (Math.abs(((got >> shift) & 0xff) - want) > 2.5) {
                    wrong += 1;
                    break;
                }
            }
        }
    }
    return { wrong, soft };
}

test('the picture scales sharply at three page sizes, and whole pixels on asking', { timeout: 300_000 }, async (t) => {
    const { page, problems } = await openPage('?mode=2');
    await page.waitForFunction(() => window.velmora.frames > 0, null, { timeout: kStartMs });
    const read = () => page.evaluate(() => {
        window.velmora.redraw();
        const pixels = (c) => {
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const rgb = new Array(c.width * c.height);
            for (let i = 0; i < rgb.length; ++i) {
                rgb[i] = (d[i * 4] << 16) | (d[i * 4 + 1] << 8) | d[i * 4 + 2];
            }
            return { width: c.width, height: c.height, rgb };
        };
        const room = document.getElementById('screen').getBoundingClientRect();
        const shown = document.getElementById('glass').getBoundingClientRect();
        return { picture: pixels(document.getElementById('picture')), shown: pixels(document.getElementById('glass')),
                 room: { x: room.x, y: room.y, w: room.width, h: room.height },
                 rect: { x: shown.x, y: shown.y, w: shown.width, h: shown.height } };
    });
    for (const [w, h] of [[1280, 800], [1000, 700], [641, 590]]) {
        await t.test(`${w}x${h}`, async () => {
            await page.setViewportSize({ width: w, height: h });
            await framesLater(page, 3);
            const r = await read();
            // The largest 4:3 area of the room, centred.
            let aw = Math.floor(r.room.w), ah = Math.floor(aw * 3 / 4);
            if (ah > Math.floor(r.room.h)) {
                ah = Math.floor(r.room.h);
                aw = Math.floor(ah * 4 / 3);
            }
            assert.deepEqual([r.shown.width, r.shown.height], [aw, ah], `room ${r.room.w}x${r.room.h}`);
            assert.deepEqual([r.rect.w, r.rect.h], [aw, ah]);
            assert.ok(Math.abs(r.rect.x - (r.room.x + (r.room.w - aw) / 2)) <= 0.5, 'not centred across');
            assert.ok(Math.abs(r.rect.y - (r.room.y + (r.room.h - ah) / 2)) <= 0.5, 'not centred down');
            // What the screen shows is the canvas pixel for pixel: the browser scales nothing.
            // (The rate strip, which changes from frame to frame, aside.)
            const shot = readPngBuffer(await page.screenshot({ clip: { x: r.rect.x, y: r.rect.y, width: aw, height: ah } }));
            let differ = 0;
            for (let y = 0; y < ah; ++y) {
                for (let x = 0; x < aw; ++x) {
                    const px = Math.floor(x * r.picture.width / aw), py = Math.floor(y * r.picture.height / ah);
                    const near = [-1, 0, 1].some((d) => inRateStrip(px + d, py + d, r.picture.width, r.picture.height));
                    differ += !near && shot.rgb[y * aw + x] !== r.shown.rgb[y * aw + x] ? 1 : 0;
                }
            }
            assert.equal(differ, 0, `${differ} pixels on the screen are not the canvas's`);
            const { wrong, soft } = sharpModelErrors(r.picture, r.shown);
            t.diagnostic(`${aw}x${ah}: ${soft} soft pixels at the edges`);
            assert.equal(wrong, 0, `${wrong} page pixels are not what the sharp scaling gives`);
            // 200 rows into a height that is no whole multiple: edges fall inside pixels.
            assert.ok(soft > 0);
        });
    }
    await page.close();

    await t.test('?scale=integer: whole multiples, each display pixel kx x ky page pixels', async () => {
        const { page: whole } = await openPage('?mode=2&scale=integer');
        await whole.setViewportSize({ width: 1280, height: 800 });
        await whole.waitForFunction(() => window.velmora.frames > 0, null, { timeout: kStartMs });
        await framesLater(whole, 3);
        const r = await whole.evaluate(() => {
            window.velmora.redraw();
            const c = document.getElementById('glass');
            const p = document.getElementById('picture');
            const a = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const b = p.getContext('2d').getImageData(0, 0, p.width, p.height).data;
            const kx = c.width / p.width, ky = c.height / p.height;
            let wrong = 0;
            for (let y = 0; y < c.height; ++y) {
                for (let x = 0; x < c.width; ++x) {
                    const i = (y * c.width + x) * 4, j = (Math.floor(y / ky) * p.width + Math.floor(x / kx)) * 4;
                    wrong += a[i] !== b[j] || a[i + 1] !== b[j + 1] || a[i + 2] !== b[j + 2] ? 1 : 0;
                }
            }
            return { w: c.width, h: c.height, wrong };
        });
        // The room is 1280 across and some 700 down: 320x200 fits 3 x 3 (16:10), nearer 4:3 than 2 x 3.
        assert.deepEqual([r.w, r.h], [960, 600]);
        assert.equal(r.wrong, 0);
        await whole.close();
    });
    assert.deepEqual(problems, [], 'errors in the page');
});

// Keys the program does nothing with are the browser's; F12 saves the picture on display.
test('F5, Tab and the like reach the browser; F12 downloads the picture', { timeout: 300_000 }, async (t) => {
    const { page, problems } = await openPage('?mode=2');
    await page.waitForFunction(() => window.velmora.frames > 0, null, { timeout: kStartMs });

    await t.test('no default prevented for F1, F5, F11, Tab, Backspace, Space; prevented for ArrowUp', async () => {
        await page.evaluate(() => {
            window.prevented = {};
            // After the page's own listener, on the same target: what it left the browser.
            window.addEventListener('keydown', (e) => {
                window.prevented[e.code] = e.defaultPrevented;
                if (e.code === 'F5' || e.code === 'F11') {
                    e.preventDefault();   // so that the test's page stays as it is
                }
            });
        });
        for (const key of ['F1', 'F5', 'F11', 'Tab', 'Backspace', 'Space', 'ArrowUp']) {
            await page.keyboard.press(key);
        }
        assert.deepEqual(await page.evaluate(() => window.prevented),
                         { F1: false, F5: false, F11: false, Tab: false, Backspace: false, Space: false, ArrowUp: true });
    });

    await t.test('Tab moves the focus to the page\'s button', async () => {
        await page.evaluate(() => document.activeElement.blur());
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'fullscreen');
    });

    await t.test('F12 downloads velmora-0001.png, the picture on display', async () => {
        const still = await standingPicture(page);
        const [download] = await Promise.all([page.waitForEvent('download', { timeout: kStepMs }),
                                              page.keyboard.press('F12')]);
        assert.equal(download.suggestedFilename(), 'velmora-0001.png');
        const saved = readPng(await download.path());
        assert.equal(comparePictures(still, saved, { skipRateStrip: true }), '', 'not the picture on display');
    });

    assert.deepEqual(problems, [], 'errors in the page');
    await page.close();
});

test('?keys=wasd: the key list shows the set, and W walks', { timeout: 120_000 }, async () => {
    const { page, problems } = await openPage('?mode=2&keys=wasd');
    await page.waitForFunction(() => window.velmora.frames > 0, null, { timeout: kStartMs });
    const list = await page.textContent('#help');
    for (const item of ['W A S D set', 'W walk forward', 'A step left', 'K sky on and off', 'L floor on and off']) {
        assert.ok(list.includes(item), `"${item}" not in the key list: ${list}`);
    }
    const still = await standingPicture(page);
    await page.keyboard.down('KeyW');
    const walked = await changedFrom(page, still);
    await page.keyboard.up('KeyW');
    assert.notEqual(comparePictures(still, walked, { skipRateStrip: true }), '', 'holding W did not walk');
    assert.deepEqual(problems, [], 'errors in the page');
    await page.close();
});
