// PNG reading for the browser-build tests: 8-bit RGB or RGBA, any row filter, into 0xRRGGBB
// pixels, the form the native tests compare.
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';

const kSignature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a);
    const pb = Math.abs(p - b);
    const pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// { width, height, rgb: Uint32Array }; throws with the file's name and what is wrong.
export function readPng(path) {
    return readPngBuffer(readFileSync(path), path);
}

// The same from the file's bytes; name is what the messages call it.
export function readPngBuffer(bytes, name = 'the PNG') {
    const path = name;
    const fail = (what) => { throw new Error(`${path}: ${what}`); };
    if (bytes.length < 8 || !bytes.subarray(0, 8).equals(kSignature)) {
        fail('not a PNG file');
    }
    let width = 0, height = 0, channels = 0;
    const data = [];
    for (let at = 8; ;) {
        if (at + 12 > bytes.length) {
            fail('ends before its IEND chunk');
        }
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString('latin1', at + 4, at + 8);
        if (at + 12 + length > bytes.length) {
            fail(`${type} chunk runs past the end`);
        }
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            const depth = body[8], colour = body[9], interlace = body[12];
            if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0) {
                fail(`depth ${depth}, colour type ${colour}, interlace ${interlace}: only 8-bit RGB(A) is read`);
            }
            channels = colour === 2 ? 3 : 4;
        } else if (type === 'IDAT') {
            data.push(body);
        } else if (type === 'IEND') {
            break;
        }
        at += 12 + length;
    }
    if (channels === 0 || width === 0 || height === 0) {
        fail('no picture header');
    }
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels;
    if (raw.length !== height * (stride + 1)) {
        fail(`${raw.length} bytes of rows, not ${height * (stride + 1)}`);
    }
    const rows = new Uint8Array(height * stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const out = y * stride;
        for (let i = 0; i < stride; ++i) {
            const a = i >= channels ? rows[out + i - channels] : 0;
            const b = y > 0 ? rows[out - stride + i] : 0;
            const c = y > 0 && i >= channels ? rows[out - stride + i - channels] : 0;
            let v = line[i];
            switch (filter) {
            case 0: break;
            case 1: v += a; break;
            case 2: v += b; break;
            case 3: v += (a + b) >> 1; break;
            case 4: v += paeth(a, b, c); break;
            default: fail(`row ${y} has filter ${filter}`);
            }
            rows[out + i] = v & 0xff;
        }
    }
    const rgb = new Uint32Array(width * height);
    for (let i = 0; i < rgb.length; ++i) {
        const p = i * channels;
        rgb[i] = (rows[p] << 16) | (rows[p + 1] << 8) | rows[p + 2];
    }
    return { width, height, rgb };
}

// The frame-rate text at the bottom left, which shows the time of one frame and so differs from
// run to run. The program clears x 7..80 of the last 16 rows for it, but a rate of 100 fps or
// more is printed wider than that (a page's first frame is that short): the left half of those
// rows, which holds nothing else.
export function inRateStrip(x, y, width, height) {
    return x < width / 2 && y >= height - 16;
}

// A description of how two pictures differ, empty when they agree (outside the rate strip if
// asked).
export function comparePictures(want, got, { skipRateStrip = false } = {}) {
    if (want.width !== got.width || want.height !== got.height) {
        return `size ${got.width}x${got.height}, expected ${want.width}x${want.height}`;
    }
    let differing = 0;
    let first = '';
    for (let y = 0; y < want.height; ++y) {
        for (let x = 0; x < want.width; ++x) {
            if (skipRateStrip && inRateStrip(x, y, want.width, want.height)) {
                continue;
            }
            const i = y * want.width + x;
            if (want.rgb[i] !== got.rgb[i]) {
                if (differing++ === 0) {
                    first = ` first at (${x}, ${y}): 0x${got.rgb[i].toString(16)}, expected 0x${want.rgb[i].toString(16)}`;
                }
            }
        }
    }
    return differing === 0 ? '' : `${differing} pixels differ,${first}`;
}
