// The page around the program: it starts velmora.js with a command line from its address, shows
// the PC's pictures, text screen and graphics alike, and queues the browser's input for the
// program (web_main.cpp takes the queue at every wait and hands it to the machine at frame
// boundaries, as the window does). The address:
//
//   ?mode=N                 the mode (0 to 6); without it the PC's text screen shows the menu
//   ?record                 record the walk; when it ends the recording is saved (a download)
//   ?mouse-sensitivity=N    mouse motion times N, as the window's --mouse-sensitivity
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
    const kKey = 1, kMotion = 2, kButtons = 3, kStick = 4, kShot = 5;
    // The files of the program's command line, in its memory file system.
    const kRecordingFile = '/velmora-recording.txt', kPlayFile = '/velmora-play.txt';

    // KeyboardEvent.code to the USB usage code that the window's key table (host/shared/keymap.cpp)
    // turns into set-1 scan codes.
    const kUsb = {
        Enter: 0x28, Escape: 0x29, Backspace: 0x2a, Tab: 0x2b, Space: 0x2c, Minus: 0x2d, Equal: 0x2e,
        BracketLeft: 0x2f, BracketRight: 0x30, Backslash: 0x31, Semicolon: 0x33, Quote: 0x34,
        Backquote: 0x35, Comma: 0x36, Period: 0x37, Slash: 0x38,
        Home: 0x4a, PageUp: 0x4b, End: 0x4d, PageDown: 0x4e,
        ArrowRight: 0x4f, ArrowLeft: 0x50, ArrowDown: 0x51, ArrowUp: 0x52,
        NumpadSubtract: 0x56, NumpadAdd: 0x57, NumpadDecimal: 0x63,
        ControlLeft: 0xe0, ShiftLeft: 0xe1, AltLeft: 0xe2, ShiftRight: 0xe5,
    };
    for (let i = 0; i < 26; ++i) {
        kUsb['Key' + String.fromCharCode(65 + i)] = 0x04 + i;
    }
    for (let i = 1; i <= 9; ++i) {
        kUsb['Digit' + i] = 0x1d + i;
        kUsb['Numpad' + i] = 0x58 + i;
    }
    kUsb.Digit0 = 0x27;
    kUsb.Numpad0 = 0x62;
    for (let i = 1; i <= 11; ++i) {
        kUsb['F' + i] = 0x39 + i;
    }

    const $ = (id) => document.getElementById(id);
    const screen = $('screen'), canvas = $('picture'), status = $('status');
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
    };

    // The command line, from the address. A page around this one (edit.html) may set the mode
    // and level that its address lacks:
    // window.velmoraPageDefaults = { mode, level (a file of the bundle), sharedLevel (bytes) }.
    const defaults = window.velmoraPageDefaults || {};
    const query = new URLSearchParams(location.search);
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

    const context = canvas.getContext('2d', { alpha: false });
    let image = null;

    // 4:3, as a monitor shows every mode, at the largest whole multiple that fits.
    function fitCanvas() {
        const w = canvas.width, h = canvas.width * 3 / 4;
        const roomW = screen.clientWidth, roomH = screen.clientHeight;
        const k = Math.max(1, Math.floor(Math.min(roomW / w, roomH / h)));
        canvas.style.width = `${k * w}px`;
        canvas.style.height = `${k * h}px`;
    }
    window.addEventListener('resize', fitCanvas);

    function present(rgba, width, height) {
        if (image === null || image.width !== width || image.height !== height) {
            canvas.width = width;
            canvas.height = height;
            image = new ImageData(width, height);
            fitCanvas();
        }
        image.data.set(rgba);
        context.putImageData(image, 0, 0);
        recordPicture();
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

    // --- input ---

    const events = [];
    const push = (kind, a, b, c) => { events.push([kind, a | 0, b | 0, c | 0]); };
    const pointerLocked = () => document.pointerLockElement === canvas;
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
        const usb = kUsb[e.code];
        if (usb === undefined || state.ended !== null) {
            return;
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
        fitCanvas();
        updateStatus();
    });

    canvas.addEventListener('click', () => {
        if (!pointerLocked() && state.ended === null && canvas.requestPointerLock) {
            canvas.requestPointerLock();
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
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());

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
    }

    function updateStatus() {
        if (state.ended !== null) {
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
        velmoraFrameStart: (sleptMs) => { ++state.frames; state.sleptMs = sleptMs; },
        velmoraFirstWalkFrame: (rgba, width, height) => { state.firstWalkFrame = { width, height, rgba }; },
        velmoraShot: (frame, rgba, width, height) => { state.shots.push({ frame, width, height, rgba }); },
        velmoraRecording: recorded,
        velmoraEnded: ended,
        onAbort: (what) => {
            state.ended = -1;
            $('ended-text').textContent = `The program stopped: ${what}`;
            $('ended').hidden = false;
        },
    };
    fitCanvas();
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
