// The replay runner built for node reproduces every reviewed picture of tests/goldens: the
// browser build's 32-bit long, exceptions and code generation against the native pictures.
//
//     VELMORA_REPLAY_JS=build/web/node/velmora-replay.js VELMORA_DATA_DIR=build/release/data \
//         node --test tests/web/replay_goldens.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { readPng, comparePictures } from './png.mjs';

const goldens = join(dirname(fileURLToPath(import.meta.url)), '..', 'goldens');
const replay = process.env.VELMORA_REPLAY_JS && resolve(process.env.VELMORA_REPLAY_JS);
const data = process.env.VELMORA_DATA_DIR;

function runs() {
    const table = [];
    readFileSync(join(goldens, 'runs.txt'), 'utf8').split('\n').forEach((line, i) => {
        const words = line.replace(/#.*/, '').trim().split(/\s+/).filter((w) => w !== '');
        if (words.length === 0) {
            return;
        }
        assert.ok(words.length === 4 || words.length === 5,
                  `runs.txt line ${i + 1}: expected <name> <mode> <frames> <script or -> [level]`);
        const [name, mode, frames, script, level] = words;
        table.push({ name, mode, frames, script: script === '-' ? '' : script, level: level ?? '' });
    });
    return table;
}

// The runner with these arguments in the data folder, given `input` on its standard input.
function replayWith(args, input = '') {
    return new Promise((done) => {
        const child = execFile(process.execPath, [replay, ...args],
                               { cwd: data, timeout: 300_000, maxBuffer: 1 << 24 },
                               (error, stdout, stderr) => done({ error, output: stdout + stderr }));
        child.stdin.end(input);
    });
}

function replayRun(run, out) {
    const args = ['--frames', run.frames, '--png', out];
    if (run.script !== '') {
        args.push('--script', join(goldens, run.script));
    }
    if (run.level !== '') {
        args.push('--level', run.level);
    }
    args.push(run.mode);
    return replayWith(args);
}

function assertInputs() {
    assert.ok(replay && existsSync(replay), `VELMORA_REPLAY_JS (${replay}) is no file`);
    assert.ok(data && existsSync(join(data, 'resource.dat')), `VELMORA_DATA_DIR (${data}) holds no data`);
}

test('replay runner for node against the goldens', { concurrency: true }, async (t) => {
    assertInputs();
    const table = runs();
    assert.ok(table.length > 0, 'runs.txt names no run');
    await Promise.all(table.map((run) =>
        t.test(run.name, async () => {
            const out = mkdtempSync(join(tmpdir(), `velmora-web-golden-${run.name}-`));
            const { error, output } = await replayRun(run, out);
            assert.equal(error, null, `the replay failed: ${error}\n${output}`);
            const frames = readdirSync(join(goldens, run.name)).filter((f) => f.endsWith('.png'));
            assert.ok(frames.length > 0, `no reviewed pictures in ${run.name}/`);
            const problems = [];
            for (const frame of frames) {
                const replayed = join(out, frame);
                if (!existsSync(replayed)) {
                    problems.push(`${frame}: the replay wrote no such frame`);
                    continue;
                }
                const diff = comparePictures(readPng(join(goldens, run.name, frame)), readPng(replayed));
                if (diff !== '') {
                    problems.push(`${frame}: ${diff}`);
                }
            }
            assert.deepEqual(problems, [], `${run.name}: the replay's pictures are left in ${out}`);
            rmSync(out, { recursive: true, force: true });
        })));
});

// What the program writes reaches the text screen through DOS's handles here too, and the terminal
// keeps its copy: the report, the menu and the echoed choice as the title's mode set finds them
// (the keys as scripts/update-goldens gives them to the native runner).
test('replay runner for node: the text screen of the report and the menu', async () => {
    assertInputs();
    const out = mkdtempSync(join(tmpdir(), 'velmora-web-golden-text-screen-'));
    const screen = join(out, 'screen.png');
    const { error, output } = await replayWith(['--frames', '1', '--screen-png', screen], 'x93');
    assert.equal(error, null, `the replay failed: ${error}\n${output}`);
    assert.match(output, /Select a screen mode: 3\n/, 'the terminal lost its copy of the menu');
    assert.ok(existsSync(screen), 'the replay wrote no text screen');
    const diff = comparePictures(readPng(join(goldens, 'text-screen', 'screen.png')), readPng(screen));
    assert.equal(diff, '', `text-screen/screen.png: ${diff}; the replay's picture is left in ${out}`);
    rmSync(out, { recursive: true, force: true });
});
