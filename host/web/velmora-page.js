// The page around the program: it starts velmora.js with a command line from its address, shows
// the PC's pictures, text screen and graphics alike, and queues the browser's input for the
// program (web_main.cpp takes the queue at every wait and hands it to the machine at frame
// boundaries, as the window does). The address:
//
//   ?mode=N                 the mode (0 to 6); without it the PC's text screen shows the menu
//   ?record                 record the walk; when it ends the recording is saved (a download)
//   ?mouse-sensitivity=N    mouse motion times N, as the window's --mouse-sensitivity
//   ?mouse-walk=no          the mouse only turns, as the window's --mouse-walk=no
//   ?keys=pc|wasd           the key set, as the window's --keys
//   ?bind=HOSTKEY=PCKEY     a binding, as the window's --bind (as often as wanted)
//   ?touch=1                the touch controls without a touch screen
//   ?scale=integer          whole multiples of the picture's pixels instead of sharp scaling
//   #play=RECORDING         play a recording (its text, URI-encoded); a recording file dropped
//                           on the page opens the page so
//   ?level=NAME             walk the world of NAME, a level file of the page's bundle
//   #level=DATA             walk the world of the level file carried in the address itself,
//                           deflated (raw) and base64url-encoded, so that a link shares a world
//
// window.velmora tells a test what happened: frames started, the first walk frame, when the
// first picture came, the pictures it asked for (shot()), the recording and how the run ended.
'use strict';

(() => {
    // Event kinds of the queue, as web_main.cpp reads them.
    const kKey = 1, kMotion = 2, kButtons = 3, kStick = 4, kShot = 5, kPad = 6, kPcKey = 7;
    // The files of the program's command line, in its memory file system.
    const kRecordingFile = '/velmora-recording.txt', kPlayFile = '/velmora-play.txt';

    const query = new URLSearchParams(location.search);
    const wholePixels = query.get('scale') === 'integer';

    // KeyboardEvent.code to the USB usage code, for the keys the program acts on; the program
    // tells them (velmoraKeys) once it has read the bindings. Every other key is the browser's.
    let usbOf = new Map();
    let pcKeyNames = [];

    const $ = (id) => document.getElementById(id);

    // The walk's frame, the same on every page that shows the walk (index.html, edit.html): each
    // page leaves its <main id="screen"> empty and the frame is made here, before anything below
    // looks for its parts. #picture holds the PC's picture at its own size and #glass shows it
    // scaled; #touch holds the touch controls (their data-key names PC keys) and #ended the word
    // once the walk has ended.
    $('screen').innerHTML = `
        <canvas id="picture" width="720" height="400" hidden></canvas>
        <div id="frame">
          <canvas id="glass" width="720" height="540"></canvas>
          <div id="touch" hidden>
            <div id="stick"><div id="knob"></div></div>
            <div id="touch-buttons">
              <button type="button" data-key="floor">Floor</button>
              <button type="button" data-key="sky">Sky</button>
              <button type="button" data-key="help">Help</button>
              <button type="button" data-key="esc">Esc</button>
            </div>
          </div>
          <div id="ended" hidden>
            <p id="ended-text"></p>
            <button id="again" type="button">Start again</button>
            <a id="save-recording" download="velmora-recording.txt" hidden>Save the recording</a>
            <a href="./">Choose another mode</a>
          </div>
        </div>
    `;

    const screen = $('screen'), canvas = $('picture'), glass = $('glass'), status = $('status');
    const fullscreenButton = $('fullscreen');

    const state = window.velmora = {
        mode: null,           // the mode asked for in the address, or null for the menu
        frames: 0,            // frame starts of the program's frame loop
        sleptMs: 0,           // time the program has handed to the browser in its waits
        firstPictureMs: null, // performance.now() of the first picture shown
        firstWalkFrame: null, // { width, height, rgba } of the first frame of the walk
        ended: null,          // the exit status once the program has ended
        videosSaved: 0,       // videos the Save video button has handed to the browser
        motion: { x: 0, y: 0 },   // the browser's mouse motion handed to the program, summed
        shots: [],            // { frame, width, height, rgba } of each picture shot() asked for
        recording: null,      // the text of the recording, once the run has ended
        // Keeps the picture on display at the next frame's start: the replay runner's picture
        // of the frame that has just ended.
        shot: () => { push(kShot); },

        drawn: 0,             // pictures drawn on the page
        glass: null,          // { width, height, roomWidth, roomHeight, dpr } of the picture's area
        downloads: [],        // the names of the F12 screenshots handed to the browser
        keyList: [],          // [host key, PC keys, what they do] of the key bindings in force
        touch: false,         // the touch controls are shown
        stickHeld: [],        // the PC keys the touch stick holds down
        dragged: 0,           // mickeys of turn the touch drags have sent
        redraw: null,         // draws the picture on the page at once
    };

    // The command line, from the address. A page around this one (edit.html) may set the mode
    // and level that its address lacks:
    // window.velmoraPageDefaults = { mode, level (a file of the bundle), sharedLevel (bytes) }.
    const defaults = window.velmoraPageDefaults || {};
    const mode = query.get('mode') ?? defaults.mode ?? null;
    state.mode = mode;
    const playText = location.hash.startsWith('#play=')
        ? decodeURIComponent(location.hash.slice('#play='.length)) : null;
    const programArguments = [];
    if (query.has('record') && playText === null) {
        programArguments.push(`--record=${kRecordingFile}`);
    }
    if (playText !== null) {
        programArguments.push(`--play=${kPlayFile}`);
    }
    if (query.has('mouse-sensitivity')) {
        programArguments.push(`--mouse-sensitivity=${query.get('mouse-sensitivity')}`);
    }
    const levelName = query.get('level') ?? defaults.level ?? null;
    const levelData = new URLSearchParams(location.hash.slice(1)).get('level');
    if (levelName !== null) {
        programArguments.push(`--level=${levelName}`);
    }
    if (query.has('mouse-walk')) {
        programArguments.push(`--mouse-walk=${query.get('mouse-walk')}`);
    }
    if (query.has('keys')) {
        programArguments.push(`--keys=${query.get('keys')}`);
    }
    for (const b of query.getAll('bind')) {
        programArguments.push(`--bind=${b}`);
    }
    if (mode !== null) {
        programArguments.push('--', mode);
    }
    // The walk page's "Edit this world" opens the editor on the world of this address.
    if ($('edit-link')) {
        $('edit-link').href = 'edit.html' + location.search + location.hash;
    }

    // #level=DATA: base64url of the raw deflated file.
    async function sharedLevel(data) {
        const base64 = data.replace(/-/g, '+').replace(/_/g, '/');
        const packed = Uint8Array.from(atob(base64 + '='.repeat((4 - base64.length % 4) % 4)), (c) => c.charCodeAt(0));
        const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
        return new Uint8Array(await new Response(stream).arrayBuffer());
    }

    // --- the picture ---
    // The PC's picture at its own size in the hidden canvas #picture; on the page, #glass shows
    // it as the window's sharp scaling does: the largest 4:3 area that fits, every display pixel
    // the same size in it, and where a display pixel's edge falls inside a page pixel that one
    // pixel mixes the two by how much of it each covers. ?scale=integer shows whole multiples,
    // the pair nearest 4:3. Both in the screen's own pixels (devicePixelRatio).

    const context = canvas.getContext('2d', { alpha: false });
    const glassContext = glass.getContext('2d', { alpha: false });
    let image = null;
    let drawPending = false;

    // The 4:3 area of a w x h room, centred.
    function glassArea(w, h) {
        let aw = w, ah = Math.floor(w * 3 / 4);
        if (ah > h) {
            ah = h;
            aw = Math.floor(h * 4 / 3);
        }
        return { x: Math.floor((w - aw) / 2), y: Math.floor((h - ah) / 2), w: aw, h: ah };
    }

    // Whole multiples of the picture's sides that fit, the pair whose shape is nearest 4:3, then
    // the largest; null when it does not fit once.
    function wholeArea(pw, ph, w, h) {
        let best = null, bestOff = 0;
        for (let ky = 1; ky * ph <= h; ++ky) {
            const below = Math.floor(4 * ky * ph / (3 * pw));
            for (const candidate of [below, below + 1]) {
                const kx = Math.min(Math.max(candidate, 1), Math.floor(w / pw));
                if (kx < 1) {
                    continue;
                }
                const off = Math.abs(Math.log((3 * kx * pw) / (4 * ky * ph)));
                if (best === null || off < bestOff || (off === bestOff && kx * ky > best.kx * best.ky)) {
                    bestOff = off;
                    best = { kx, ky };
                }
            }
        }
        return best && { x: Math.floor((w - best.kx * pw) / 2), y: Math.floor((h - best.ky * ph) / 2),
                         w: best.kx * pw, h: best.ky * ph };
    }

    // Along one axis, `to` page pixels over `from` display pixels: each page pixel's first display
    // pixel and its weight of 256 (the next display pixel has the rest), as the window's scaler
    // (host/window/scaler.cpp) makes them.
    function taps(from, to, sharp) {
        const first = new Int32Array(to), weight = new Uint16Array(to);
        for (let j = 0; j < to; ++j) {
            const start = j * from, end = start + from;
            weight[j] = 256;
            if (!sharp || from > to) {
                first[j] = Math.floor((2 * start + from) / (2 * to));
                continue;
            }
            first[j] = Math.floor(start / to);
            const edge = (first[j] + 1) * to;
            if (end > edge) {
                weight[j] = Math.floor(((edge - start) * 256 + Math.floor(from / 2)) / from);
            }
        }
        return { first, weight };
    }

    // a * weight / 256 + b * (256 - weight) / 256 for each byte of two 0xAABBGGRR pixels.
    function mix(a, b, w) {
        const rest = 256 - w;
        const rb = ((((a & 0xff00ff) * w + (b & 0xff00ff) * rest) >>> 8) & 0xff00ff);
        const g = ((((a & 0x00ff00) * w + (b & 0x00ff00) * rest) >>> 8) & 0x00ff00);
        return (0xff000000 | rb | g) >>> 0;
    }

    let layout = null;   // { key, area, columns, rows, out, wide } for the current sizes

    function layOut(width, height) {
        const dpr = window.devicePixelRatio || 1;
        // The room in whole screen pixels: the picture never spills over a fraction of one.
        const room = screen.getBoundingClientRect();
        const roomW = Math.floor(room.width * dpr), roomH = Math.floor(room.height * dpr);
        const key = `${width}x${height} in ${roomW}x${roomH} at ${dpr}`;
        if (layout !== null && layout.key === key) {
            return layout;
        }
        const area = (wholePixels && wholeArea(width, height, roomW, roomH)) || glassArea(roomW, roomH);
        const w = Math.max(area.w, 1), h = Math.max(area.h, 1);
        glass.width = w;
        glass.height = h;
        glass.style.width = `${w / dpr}px`;
        glass.style.height = `${h / dpr}px`;
        const out = new ImageData(w, h);
        layout = {
            key, area, dpr,
            columns: taps(width, w, !wholePixels), rows: taps(height, h, !wholePixels),
            out, pixels: new Uint32Array(out.data.buffer), wide: new Uint32Array(w * height),
        };
        state.glass = { width: w, height: h, roomWidth: roomW, roomHeight: roomH, dpr };
        return layout;
    }

    // The picture of #picture scaled onto #glass, now.
    function draw() {
        drawPending = false;
        if (image === null) {
            return;
        }
        const l = layOut(image.width, image.height);
        const src = new Uint32Array(image.data.buffer);
        const w = l.out.width, h = l.out.height, pw = image.width;
        const { first: cf, weight: cw } = l.columns;
        for (let y = 0; y < image.height; ++y) {
            const row = y * pw, wideRow = y * w;
            for (let x = 0; x < w; ++x) {
                const i = row + cf[x];
                l.wide[wideRow + x] = cw[x] === 256 ? src[i] : mix(src[i], src[i + 1], cw[x]);
            }
        }
        const { first: rf, weight: rw } = l.rows;
        for (let y = 0; y < h; ++y) {
            const a = rf[y] * w;
            if (rw[y] === 256) {
                l.pixels.set(l.wide.subarray(a, a + w), y * w);
                continue;
            }
            const b = a + w, o = y * w, weight = rw[y];
            for (let x = 0; x < w; ++x) {
                l.pixels[o + x] = mix(l.wide[a + x], l.wide[b + x], weight);
            }
        }
        glassContext.putImageData(l.out, 0, 0);
        state.drawn += 1;
    }
    state.redraw = draw;

    function drawSoon() {
        if (!drawPending) {
            drawPending = true;
            requestAnimationFrame(draw);
        }
    }
    window.addEventListener('resize', drawSoon);

    function present(rgba, width, height) {
        if (image === null || image.width !== width || image.height !== height) {
            canvas.width = width;
            canvas.height = height;
            image = new ImageData(width, height);
        }
        image.data.set(rgba);
        context.putImageData(image, 0, 0);
        recordPicture();
        drawSoon();
        if (state.firstPictureMs === null) {
            state.firstPictureMs = performance.now();
        }
    }

    // --- the video: the shown pictures, 4:3 at 960x720, while the button is pressed ---

    const recordButton = $('record');
    let recording = null;   // { canvas, context, recorder, chunks } while recording

    function recordPicture() {
        if (recording !== null) {
            // Whole display pixels as far as they go; the browser's filter takes up the rest.
            recording.context.imageSmoothingEnabled = false;
            recording.context.drawImage(canvas, 0, 0, recording.canvas.width, recording.canvas.height);
        }
    }

    function startRecording() {
        if (typeof MediaRecorder === 'undefined') {
            status.textContent = 'This browser cannot record video.';
            return;
        }
        const c = document.createElement('canvas');
        c.width = 960;
        c.height = 720;
        const type = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm']
            .find((t) => MediaRecorder.isTypeSupported(t));
        if (type === undefined) {
            status.textContent = 'This browser cannot record WebM video.';
            return;
        }
        const recorder = new MediaRecorder(c.captureStream(), { mimeType: type, videoBitsPerSecond: 8_000_000 });
        recording = { canvas: c, context: c.getContext('2d', { alpha: false }), recorder, chunks: [] };
        const chunks = recording.chunks;
        recorder.addEventListener('dataavailable', (e) => { if (e.data.size > 0) { chunks.push(e.data); } });
        recorder.addEventListener('stop', () => {
            const link = document.createElement('a');
            link.href = URL.createObjectURL(new Blob(chunks, { type: 'video/webm' }));
            link.download = 'velmora-walk.webm';
            document.body.appendChild(link);
            link.click();
            link.remove();
            setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
            state.videosSaved += 1;
        });
        recordPicture();
        recorder.start(1000);
        recordButton.setAttribute('aria-pressed', 'true');
        recordButton.textContent = 'Stop and save video';
    }

    function stopRecording() {
        if (recording !== null) {
            recording.recorder.stop();
            recording = null;
        }
        recordButton.setAttribute('aria-pressed', 'false');
        recordButton.textContent = 'Save video';
    }

    recordButton.addEventListener('click', () => {
        if (recording === null) {
            startRecording();
        } else {
            stopRecording();
        }
        // Space and Enter are the walk's, not the button's.
        recordButton.blur();
    });

    // F12: the picture on display as a PNG download, named as the window names its screenshots.
    // In the walk the program keeps the picture between two frames, as the window does (the
    // replay runner's picture of the frame just ended); on the text screen it is the canvas's.
    let downloads = 0;
    let shotsToSave = 0;
    function download(from) {
        downloads += 1;
        const name = `velmora-${String(downloads).padStart(4, '0')}.png`;
        from.toBlob((blob) => {
            const link = document.createElement('a');
            link.href = URL.createObjectURL(blob);
            link.download = name;
            document.body.appendChild(link);
            link.click();
            link.remove();
            setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
            state.downloads.push(name);
        }, 'image/png');
    }
    function screenshot() {
        if (image === null) {
            return;
        }
        if (state.frames > 0 && state.ended === null) {
            shotsToSave += 1;
            push(kShot);
        } else {
            download(canvas);
        }
    }
    function shotTaken(frame, rgba, width, height) {
        state.shots.push({ frame, width, height, rgba });
        if (shotsToSave > 0) {
            shotsToSave -= 1;
            const c = document.createElement('canvas');
            c.width = width;
            c.height = height;
            c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
            download(c);
        }
    }

    // --- input ---

    const events = [];
    const push = (kind, a, b, c) => { events.push([kind, a | 0, b | 0, c | 0]); };
    const pointerLocked = () => document.pointerLockElement === glass;
    let keyboardLocked = false;
    let escapeFreesUntil = 0;     // an Esc within this time ended a lock: it is the browser's

    // Esc first frees the mouse or leaves full screen (the browser does that itself); only then
    // is it the PC's Esc. In full screen with the keyboard lock, Esc is the PC's at once.
    function escapeIsBrowsers() {
        return pointerLocked() || (document.fullscreenElement && !keyboardLocked) ||
               performance.now() < escapeFreesUntil;
    }

    // Keys held down, so that none stays held when the page loses the keyboard.
    const held = new Set();

    function onKey(e, down) {
        if (state.ended !== null) {
            return;
        }
        if (e.code === 'F12') {
            // The window's screenshot key, the page's too.
            e.preventDefault();
            if (down && !e.repeat) {
                screenshot();
            }
            return;
        }
        const usb = usbOf.get(e.code);
        if (usb === undefined) {
            return;   // a key the program does nothing with: the browser's (F5, F11, Tab, ...)
        }
        // The browser's own shortcuts (Ctrl+R, Ctrl+W, ...) stay the browser's.
        if (down && (e.metaKey || (e.ctrlKey && e.code !== 'ControlLeft'))) {
            return;
        }
        if (!down && !held.has(usb)) {
            return;
        }
        e.preventDefault();
        if (down && e.code === 'Escape' && !held.has(usb) && escapeIsBrowsers()) {
            return;
        }
        if (down) {
            held.add(usb);
            keyboardSeen();
        } else {
            held.delete(usb);
        }
        push(kKey, usb, down ? 1 : 0);
    }
    window.addEventListener('keydown', (e) => onKey(e, true));
    window.addEventListener('keyup', (e) => onKey(e, false));
    window.addEventListener('blur', () => {
        for (const usb of held) {
            push(kKey, usb, 0);
        }
        held.clear();
    });

    const lockEnded = () => { escapeFreesUntil = performance.now() + 250; };
    document.addEventListener('pointerlockchange', () => {
        if (!pointerLocked()) {
            lockEnded();
            push(kButtons, 0);
        }
        updateStatus();
    });
    document.addEventListener('fullscreenchange', () => {
        if (!document.fullscreenElement) {
            lockEnded();
            keyboardLocked = false;
        }
        drawSoon();
        updateStatus();
    });

    // The mouse walks only in the walk: on the menu's text screen a click captures nothing.
    const walking = () => state.frames > 0 && state.ended === null;
    glass.addEventListener('click', () => {
        if (!pointerLocked() && walking() && !state.touch && glass.requestPointerLock) {
            glass.requestPointerLock();
        }
    });
    document.addEventListener('mousemove', (e) => {
        if (pointerLocked() && state.ended === null) {
            state.motion.x += e.movementX;
            state.motion.y += e.movementY;
            push(kMotion, e.movementX, e.movementY);
        }
    });
    const buttons = (e) => { if (pointerLocked()) { push(kButtons, e.buttons & 7); } };
    document.addEventListener('mousedown', buttons);
    document.addEventListener('mouseup', buttons);
    glass.addEventListener('contextmenu', (e) => e.preventDefault());

    fullscreenButton.addEventListener('click', async () => {
        try {
            await screen.requestFullscreen();
            if (navigator.keyboard && navigator.keyboard.lock) {
                await navigator.keyboard.lock(['Escape']);
                keyboardLocked = true;
            }
        } catch (error) {
            keyboardLocked = false;
        }
        updateStatus();
    });

    // The first gamepad's left stick drives the game port.
    let lastStick = '';
    let lastPadButtons = 0;
    // Gamepad.buttons index -> PadButton (host/shared/bindings.h).
    const kPadBit = { 0: 0, 1: 1, 2: 2, 3: 3, 4: 9, 5: 10, 8: 4, 9: 6, 10: 7, 11: 8, 12: 11, 13: 12,
                      14: 13, 15: 14, 16: 5 };
    let nextGamepadPoll = 0;
    function pollGamepad() {
        const now = performance.now();
        if (now < nextGamepadPoll || !navigator.getGamepads) {
            return;
        }
        nextGamepadPoll = now + 8;
        const pad = Array.from(navigator.getGamepads()).find((p) => p && p.connected);
        const stick = pad ? [Math.round(pad.axes[0] * 32767), Math.round(pad.axes[1] * 32767), 1]
                          : [0, 0, 0];
        const key = stick.join(',');
        if (key !== lastStick) {
            lastStick = key;
            push(kStick, stick[0], stick[1], stick[2]);
        }
        // The standard mapping's buttons as the program numbers them (PadA, PadB, ...).
        let buttons = 0;
        if (pad && pad.mapping === 'standard') {
            pad.buttons.forEach((b, i) => {
                if (b.pressed && kPadBit[i] !== undefined) {
                    buttons |= 1 << kPadBit[i];
                }
            });
        }
        if (buttons !== lastPadButtons) {
            lastPadButtons = buttons;
            push(kPad, buttons);
        }
    }

    function updateStatus() {
        if (state.ended !== null) {
            status.textContent = '';
        } else if (state.frames === 0) {
            status.textContent = '';
        } else if (pointerLocked()) {
            status.textContent = 'The mouse is captured: Esc frees it, the next Esc ends the walk.';
        } else if (document.fullscreenElement) {
            status.textContent = keyboardLocked ? 'Full screen: hold Esc to leave it.'
                                                : 'Full screen: Esc leaves it, the next Esc ends the walk.';
        } else {
            status.textContent = '';
        }
    }

    // --- the keys in force, and the icon ---

    // The program's word on its keys: "NAME:USB ..." of the host keys it takes, the key bindings
    // in force (a line each: host key, PC keys, what they do) and the PC keys' names by index.
    function keysReady(used, list, names) {
        usbOf = new Map(used.split(' ').filter((k) => k !== '').map((k) => {
            const [name, usb] = k.split(':');
            return [name, Number(usb)];
        }));
        pcKeyNames = names.split(' ');
        state.keyList = list.split('\n').filter((l) => l !== '').map((l) => l.split('\t'));
        const shown = $('bindings');
        shown.replaceChildren();
        for (const [host, , does] of state.keyList) {
            const item = document.createElement('span');
            const kbd = document.createElement('kbd');
            kbd.textContent = host.replace(/^Key|^Digit/, '');
            item.append(kbd, ` ${does}`);
            shown.append(item);
        }
        $('set-name').textContent = query.get('keys') === 'wasd' ? 'W A S D' : 'the PC\'s';
        $('keys-extra').hidden = state.keyList.length === 0;
    }

    function showIcon(rgba, size) {
        const c = document.createElement('canvas');
        c.width = size;
        c.height = size;
        c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), size, size), 0, 0);
        $('icon').href = c.toDataURL('image/png');
    }

    // --- touch controls: a stick at the lower left walks and steps, a drag elsewhere turns as
    // the mouse does, buttons for floor, sky, help and Esc; each finger on its own ---

    const touchControls = $('touch');
    const stick = $('stick'), knob = $('knob');
    const touchWanted = query.get('touch') === '1';
    let keyboardUsed = false;

    // A touch screen with no keyboard seen, or ?touch=1; a real key hides them again.
    function touchOn() {
        return touchWanted || (!keyboardUsed && navigator.maxTouchPoints > 0 &&
                               !matchMedia('(any-pointer: fine)').matches);
    }
    function showTouch() {
        state.touch = touchOn() && state.ended === null;
        touchControls.hidden = !state.touch;
    }
    function keyboardSeen() {
        if (!keyboardUsed) {
            keyboardUsed = true;
            showTouch();
        }
    }

    function pcKey(name, down) {
        const index = pcKeyNames.indexOf(name);
        if (index >= 0) {
            push(kPcKey, index, down ? 1 : 0);
        }
    }

    // The stick's PC keys held, by the finger's place against the stick's centre: more than a
    // third of its radius off the centre along an axis holds that axis' key.
    const stickHeld = new Set();
    function stickTo(dx, dy) {
        const r = stick.clientWidth / 2;
        const nx = Math.max(-1, Math.min(1, dx / r)), ny = Math.max(-1, Math.min(1, dy / r));
        knob.style.transform = `translate(${nx * r * 0.6}px, ${ny * r * 0.6}px)`;
        const want = new Set();
        if (ny < -1 / 3) { want.add('up'); }
        if (ny > 1 / 3) { want.add('down'); }
        if (nx < -1 / 3) { want.add('strafe-left'); }
        if (nx > 1 / 3) { want.add('strafe-right'); }
        for (const k of stickHeld) {
            if (!want.has(k)) { stickHeld.delete(k); pcKey(k, false); }
        }
        for (const k of want) {
            if (!stickHeld.has(k)) { stickHeld.add(k); pcKey(k, true); }
        }
        state.stickHeld = [...stickHeld];
    }

    // Each finger: the stick's, a button's or a drag (its last x for the turn).
    const fingers = new Map();
    const kTurnPerPixel = 1;   // mickeys per CSS pixel of drag, as a mouse moved as far

    function onTouchStart(e) {
        if (!state.touch) {
            return;
        }
        e.preventDefault();
        for (const t of e.changedTouches) {
            const button = t.target.closest && t.target.closest('[data-key]');
            const s = stick.getBoundingClientRect();
            const inStick = Math.hypot(t.clientX - (s.left + s.width / 2), t.clientY - (s.top + s.height / 2)) <= s.width / 2;
            if (button) {
                fingers.set(t.identifier, { button });
                button.classList.add('down');
                pcKey(button.dataset.key, true);
            } else if (inStick && ![...fingers.values()].some((f) => f.stick)) {
                fingers.set(t.identifier, { stick: true });
                stickTo(t.clientX - (s.left + s.width / 2), t.clientY - (s.top + s.height / 2));
            } else {
                fingers.set(t.identifier, { x: t.clientX, rest: 0 });
            }
        }
    }
    function onTouchMove(e) {
        if (!state.touch) {
            return;
        }
        e.preventDefault();
        for (const t of e.changedTouches) {
            const f = fingers.get(t.identifier);
            if (f === undefined) {
                continue;
            }
            if (f.stick) {
                const s = stick.getBoundingClientRect();
                stickTo(t.clientX - (s.left + s.width / 2), t.clientY - (s.top + s.height / 2));
            } else if (f.x !== undefined) {
                // Whole mickeys; the fraction waits for the next move.
                f.rest += (t.clientX - f.x) * kTurnPerPixel;
                f.x = t.clientX;
                const whole = Math.trunc(f.rest);
                f.rest -= whole;
                if (whole !== 0) {
                    push(kMotion, whole, 0);
                    state.dragged += whole;
                }
            }
        }
    }
    function onTouchEnd(e) {
        for (const t of e.changedTouches) {
            const f = fingers.get(t.identifier);
            fingers.delete(t.identifier);
            if (f === undefined) {
                continue;
            }
            if (state.touch) {
                e.preventDefault();
            }
            if (f.button) {
                f.button.classList.remove('down');
                pcKey(f.button.dataset.key, false);
            } else if (f.stick) {
                knob.style.transform = '';
                stickTo(0, 0);
            }
        }
    }
    for (const [type, handler] of [['touchstart', onTouchStart], ['touchmove', onTouchMove],
                                   ['touchend', onTouchEnd], ['touchcancel', onTouchEnd]]) {
        screen.addEventListener(type, handler, { passive: false });
    }
    showTouch();

    // --- the program ---

    // A recording dropped on the page plays: the page opens again with it in its address (the
    // mode is the recording's own, and a recording is not recorded).
    document.addEventListener('dragover', (e) => { e.preventDefault(); });
    document.addEventListener('drop', async (e) => {
        e.preventDefault();
        const file = e.dataTransfer && e.dataTransfer.files[0];
        if (!file) {
            return;
        }
        const text = await file.text();
        const keep = new URLSearchParams();
        if (query.has('mouse-sensitivity')) {
            keep.set('mouse-sensitivity', query.get('mouse-sensitivity'));
        }
        const search = keep.toString() === '' ? '' : `?${keep}`;
        const hash = `#play=${encodeURIComponent(text)}`;
        if (search === location.search) {
            location.hash = hash;
            location.reload();
        } else {
            location.assign(location.pathname + search + hash);
        }
    });

    // The recording, once the run has ended: saved at once, and a link to save it again.
    function recorded(text) {
        state.recording = text;
        const link = $('save-recording');
        link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
        link.hidden = false;
        link.click();
    }

    function ended(exitStatus) {
        state.ended = exitStatus;
        if (document.pointerLockElement) {
            document.exitPointerLock();
        }
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(() => {});
        }
        fullscreenButton.hidden = true;
        // A walk that ends while it is recorded is saved as far as it went.
        stopRecording();
        recordButton.hidden = true;
        showTouch();
        $('ended-text').textContent = exitStatus === 0
            ? 'The walk has ended.'
            : `The program has ended with status ${exitStatus}.` + (lastError ? ` ${lastError}` : '');
        $('ended').hidden = false;
        updateStatus();
    }
    $('again').addEventListener('click', () => location.reload());

    // What the program writes is on the text screen; the browser's console keeps a copy, a line
    // at a time.
    const print = (line) => console.log(line);
    // The front end's own messages (a command line it does not take, a recording it cannot
    // read) are on its error stream.
    const printErr = (line) => {
        console.error(line);
        if (line.startsWith('velmora: ')) {
            lastError = line;
        }
    };
    const pending = { 1: '', 2: '' };
    let lastError = '';   // the program's last line on its error stream, for the end's text
    function consoleText(handle, text) {
        const lines = (pending[handle] + text).split('\n');
        pending[handle] = lines.pop();
        for (const line of lines) {
            (handle === 2 ? console.error : console.log)(line);
            if (handle === 2 && line.startsWith('velmora: ')) {
                lastError = line;
            }
        }
    }

    window.Module = {
        arguments: programArguments,
        preRun: [() => {
            if (playText !== null) {
                window.Module.FS.writeFile(kPlayFile, playText);
            }
        }],
        print,
        printErr,
        velmoraConsoleText: consoleText,
        velmoraEvents: events,
        velmoraPoll: pollGamepad,
        velmoraPresent: present,
        velmoraFrameStart: (sleptMs) => {
            if (++state.frames === 1) {
                updateStatus();
            }
            state.sleptMs = sleptMs;
        },
        velmoraFirstWalkFrame: (rgba, width, height) => { state.firstWalkFrame = { width, height, rgba }; },
        velmoraShot: shotTaken,
        velmoraRecording: recorded,
        velmoraEnded: ended,
        velmoraKeys: keysReady,
        velmoraIcon: showIcon,
        onAbort: (what) => {
            state.ended = -1;
            $('ended-text').textContent = `The program stopped: ${what}`;
            $('ended').hidden = false;
        },
    };
    function start() {
        const script = document.createElement('script');
        script.src = 'velmora.js';
        document.body.appendChild(script);
    }
    function refuse(why) {
        state.ended = 2;
        fullscreenButton.hidden = true;
        $('ended-text').textContent = why;
        $('ended').hidden = false;
    }
    if (levelName !== null && !/^[A-Za-z0-9][A-Za-z0-9._-]*$/.test(levelName)) {
        // Only a file of the bundle, by its name: never a path out of it.
        refuse(`?level= takes the name of a level file of this page, such as maze.lvl, not "${levelName}".`);
    } else if (levelData !== null && levelName === null) {
        sharedLevel(levelData).then((bytes) => {
            window.Module.velmoraSharedLevel = bytes;
            start();
        }, (error) => refuse(`The level in the address (#level=) cannot be read: ${error.message}`));
    } else {
        if (defaults.sharedLevel && levelName === null) {
            window.Module.velmoraSharedLevel = defaults.sharedLevel;
        }
        start();
    }
})();
