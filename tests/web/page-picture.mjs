// The page's picture for docs/web-page.png: the page of a browser build in headless Chromium,
// mode 2, turned round at its first walk frame, at its tenth. The page's clock is playwright's
// (page.clock), held still while the page loads and then moved by hand a millisecond at a time,
// so the program sees the same times on every run: the sky has drifted the same way, the rate
// text reads the same, and the picture comes out the same to the byte on one machine.
//
//     node tests/web/page-picture.mjs WEB_DIR OUT.png
//
// docs.test.mjs compares what this makes with the committed picture in the canvas's rectangle,
// pixel for pixel: the text around it is drawn with the browser's fonts, which another machine
// may draw otherwise.
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { launchChromium, startServer } from './browser-kit.mjs';

export const kViewport = { width: 800, height: 640 };
export const kFrame = 10;

// The page of webDir in mode 2 after kFrame walk frames, as PNG bytes, and the canvas's
// rectangle in it.
export async function pagePicture(webDir) {
    const { server, address } = await startServer(webDir);
    const browser = await launchChromium({ args: ['--hide-scrollbars'] }).catch((error) => {
        server.kill('SIGTERM');
        throw error;
    });
    try {
        const page = await browser.newPage({ viewport: kViewport, deviceScaleFactor: 1 });
        // Installed, the clock runs on by itself; held from the start, it moves only by runFor.
        await page.clock.install({ time: 0 });
        await page.clock.pauseAt(1000);
        await page.goto(address + '?mode=2');
        // The clock stands still until the program is running (it runs up to its first wait at
        // once): the program's times then count from the same start on every run.
        await page.waitForFunction(() => window.Module?.calledRun === true, null, { timeout: 90_000 });
        // The first walk frame is frame 2 of the program's frame loop; there keypad 5 turns the
        // walker round, to the grille and the sky.
        const wanted = kFrame + 1;
        let turned = false;
        for (let step = 0; ; ++step) {
            const frames = await page.evaluate(() => window.velmora.frames);
            if (frames >= 2 && !turned) {
                await page.keyboard.press('Numpad5');
                turned = true;
            }
            if (frames >= wanted) {
                if (frames !== wanted) {
                    throw new Error(`the page went from before frame ${wanted} to frame ${frames} in a millisecond`);
                }
                break;
            }
            if (step > 20_000) {
                throw new Error(`the page reached frame ${frames} of ${wanted} in ${step} ms of its clock`);
            }
            await page.clock.runFor(1);
        }
        // The picture on the page is drawn at the browser's next frame: at once, for this one.
        await page.evaluate(() => window.velmora.redraw());
        const box = await page.locator('#glass').boundingBox();
        const png = await page.screenshot({ type: 'png', animations: 'disabled', caret: 'hide' });
        return { png, box };
    } finally {
        await browser.close();
        server.kill('SIGTERM');
    }
}

// How the canvas's rectangle differs in two pictures of the page; empty when it does not.
export function compareCanvas(want, got, box) {
    if (want.width !== got.width || want.height !== got.height) {
        return `size ${got.width}x${got.height}, expected ${want.width}x${want.height}`;
    }
    let differing = 0;
    let first = '';
    for (let y = Math.round(box.y); y < Math.round(box.y + box.height); ++y) {
        for (let x = Math.round(box.x); x < Math.round(box.x + box.width); ++x) {
            const i = y * want.width + x;
            if (want.rgb[i] !== got.rgb[i] && differing++ === 0) {
                first = ` first at (${x}, ${y}): 0x${got.rgb[i].toString(16)}, expected 0x${want.rgb[i].toString(16)}`;
            }
        }
    }
    return differing === 0 ? '' : `${differing} pixels of the canvas differ,${first}`;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const args = process.argv.slice(2);
    if (args.length !== 2) {
        console.error('usage: node tests/web/page-picture.mjs WEB_DIR OUT.png');
        process.exit(2);
    }
    const { png, box } = await pagePicture(args[0]);
    writeFileSync(args[1], png);
    console.log(`${args[1]}: the page at walk frame ${kFrame}, its canvas at (${box.x}, ${box.y}), ${box.width}x${box.height}`);
}
