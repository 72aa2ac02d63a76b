// The world editor around the walk page: the 32 x 32 grid from above on the left, the program's
// walk on the right (velmora-page.js runs it as on the walk page). Every read of the level, every
// check and every write goes through the program's own code (editor.cpp): the page draws the
// grid it finds in the program's memory, changes faces through velmoraEditSetFace, and after
// each edit asks velmoraEditCheck, which writes the level as its file, reads it back with the
// level reader and, when it loads, hands it to the walk for its next frame.
'use strict';

(() => {
    const kGrid = 32;
    const kCell = 20;                // map pixels per cell
    const kPad = 10;                 // map pixels round the grid, so that its outer lines show
    const kOpen = [0xff, 0];         // an open face: texture byte 0xFF, kind 0
    const kBlocking = 0x80;
    const kDraftKey = 'velmora-edit-draft';

    const $ = (id) => document.getElementById(id);
    const query = new URLSearchParams(location.search);
    const hashLevel = new URLSearchParams(location.hash.slice(1)).get('level');

    // --- the level the walk starts on ---
    // A draft of unsaved edits: the level they began from, and the edits themselves.
    let draft = null;
    try {
        draft = JSON.parse(localStorage.getItem(kDraftKey) || 'null');
    } catch {
        draft = null;
    }
    if (query.get('level') !== null || hashLevel !== null) {
        draft = null;            // an address that names a world wins over the draft
    }
    const defaults = { mode: '2' };
    let openName = null;         // the file of the program's file system the walk started on
    if (draft && typeof draft.base === 'string' && Array.isArray(draft.undo)) {
        defaults.sharedLevel = new TextEncoder().encode(draft.base);
        openName = 'shared.lvl';
    } else {
        draft = null;
        if (hashLevel !== null) {
            openName = 'shared.lvl';
        } else {
            openName = query.get('level') ?? 'room.lvl';
            if (query.get('level') === null) {
                defaults.level = 'room.lvl';
            }
        }
    }
    window.velmoraPageDefaults = defaults;

    // --- the program's functions ---

    const M = () => window.Module;
    const heap8 = () => M().HEAPU8;
    const heap32 = () => M().HEAP32;
    const text = (p) => M().UTF8ToString(p);

    // Bytes (and a NUL) in the program's memory, for the time of fn.
    function withBytes(bytes, fn) {
        const p = M()._malloc(bytes.length + 1);
        heap8().set(bytes, p);
        heap8()[p + bytes.length] = 0;
        try {
            return fn(p, bytes.length);
        } finally {
            M()._free(p);
        }
    }
    const withString = (s, fn) => withBytes(new TextEncoder().encode(s), fn);

    function openText(bytes, name) {
        return withBytes(bytes, (p, n) => withString(name, (q) => M()._velmoraEditOpenText(p, n, q))) === 1;
    }
    function writtenBytes() {
        const p = M()._velmoraEditText();
        return heap8().slice(p, p + M()._velmoraEditTextSize());
    }
    function writeLevel() {
        if (M()._velmoraEditWrite() !== 1) {
            return null;
        }
        return writtenBytes();
    }
    const message = () => text(M()._velmoraEditMessage());

    // A face of the map's grid as [texture byte, kind].
    function faceAt(x, y, onX) {
        const base = M()._velmoraEditGrid() + (y * kGrid + x) * 16 + (onX ? 3 : 0);
        const h = heap8();
        return [h[base], h[base + 1] | (h[base + 2] << 8)];
    }
    function setFace(x, y, onX, face) {
        M()._velmoraEditSetFace(x, y, onX ? 1 : 0, face[0], face[1]);
    }
    function info() {
        const p = M()._velmoraEditInfo() >> 2;
        const i = heap32().slice(p, p + 16);
        return {
            start: { x: i[0], y: i[1], angle: i[2] },
            flicker: { present: i[3] !== 0, x: i[4], y: i[5], onX: i[6] !== 0 },
            player: { x: i[7], y: i[8], angle: i[9] },
            textureCount: i[10], viewWidth: i[11],
            cone: [[i[12], i[13]], [i[14], i[15]]],
        };
    }

    // --- the editor's state ---

    const ed = window.velmoraEdit = {
        ready: false,
        tool: 'line',
        brush: { texture: 0, kind: 1, mirrored: false, passable: false },
        selection: null,         // { x0, y0, x1, y1 } cells, inclusive
        clipboard: null,         // { w, h, faces: [[dx, dy, onX, face]] }
        pasting: false,
        undo: [],
        redo: [],
        dirty: false,
        closed: true,            // the map's world is closed (and the walk has it)
        problem: null,           // { kind: 'open'|'start'|'texture', x, y, onX }
        message: '',
        name: 'room.lvl',
        base: '',                // the level the edits began from, as text
        rays: false,
        zoom: 1,                 // 1 shows the whole grid; fitted, the world's extent fills the map
        fitted: true,
        colours: [],             // a texture's mean colour, as CSS
        textures: [],            // { width, height, rgba }
        rayPaths: () => readRays(),
    };

    function brushFace() {
        const b = ed.brush;
        return [(b.texture & 0x7f) | (b.mirrored ? 0x80 : 0), b.kind | (b.passable ? 0 : kBlocking)];
    }

    // --- edits, undo and redo ---
    // An edit is a list of changes: { face: [x, y, onX], before, after } or { start: before/after }
    // or { flicker: before/after }.

    function applyChange(c, side) {
        const v = c[side];
        if (c.face) {
            setFace(c.face[0], c.face[1], c.face[2], v);
        } else if (c.start) {
            M()._velmoraEditSetStart(v.x, v.y, v.angle);
        } else if (c.flicker) {
            M()._velmoraEditSetFlicker(v.present ? 1 : 0, v.x, v.y, v.onX ? 1 : 0);
        }
    }

    // Faces to set, as [x, y, onX, face]; only those that change make the edit.
    function faceChanges(list) {
        const changes = [];
        const seen = new Set();
        for (const [x, y, onX, face] of list) {
            if (x < 0 || y < 0 || x >= kGrid || y >= kGrid) {
                continue;
            }
            const key = `${x},${y},${onX}`;
            if (seen.has(key)) {
                continue;
            }
            seen.add(key);
            const before = faceAt(x, y, onX);
            if (before[0] !== face[0] || before[1] !== face[1]) {
                changes.push({ face: [x, y, onX], before, after: face });
            }
        }
        return changes;
    }

    function commit(changes) {
        if (changes.length === 0) {
            return;
        }
        for (const c of changes) {
            applyChange(c, 'after');
        }
        ed.undo.push(changes);
        ed.redo = [];
        edited();
    }

    function undo() {
        const changes = ed.undo.pop();
        if (changes) {
            for (const c of [...changes].reverse()) {
                applyChange(c, 'before');
            }
            ed.redo.push(changes);
            edited();
        }
    }

    function redo() {
        const changes = ed.redo.pop();
        if (changes) {
            for (const c of changes) {
                applyChange(c, 'after');
            }
            ed.undo.push(changes);
            edited();
        }
    }

    // After every change: the check, the draft, the map.
    function edited() {
        ed.dirty = true;
        check();
        saveDraft();
    }

    function saveDraft() {
        try {
            localStorage.setItem(kDraftKey, JSON.stringify({ name: ed.name, base: ed.base, undo: ed.undo, redo: ed.redo }));
        } catch {
            // a full or refused storage keeps no draft
        }
    }

    // The reader's verdict on the map's world. Its message names the drawing's line and
    // character (from 1, counted in the written file), which give the face.
    function check() {
        const ok = M()._velmoraEditCheck() === 1;
        ed.closed = ok;
        ed.message = ok ? '' : message();
        ed.problem = null;
        if (!ok) {
            // After the file's name, which may hold colons of its own.
            const m = ed.message.startsWith(ed.name) ? ed.message.slice(ed.name.length).match(/^:(\d+):(\d+): /) : null;
            const mapLine = M()._velmoraEditMapLine();
            if (/not closed/.test(ed.message) && m) {
                const line = Number(m[1]) - mapLine - 1;
                const ch = Number(m[2]) - 1;
                ed.problem = line % 2 === 0 ? { kind: 'open', x: (ch - 1) / 2, y: line / 2, onX: false }
                                            : { kind: 'open', x: ch / 2, y: (line - 1) / 2, onX: true };
            } else if (/the start/.test(ed.message)) {
                ed.problem = { kind: 'start' };
            } else if (/beyond the texture list/.test(ed.message)) {
                ed.problem = { kind: 'texture' };
            }
        }
        const line = $('check');
        line.classList.toggle('bad', !ok);
        line.textContent = ok ? `${ed.name}: the world is closed; the walk shows it.`
                              : `${ed.message} The walk keeps the last closed world.`;
    }

    // --- files ---

    function download(bytes, name) {
        const a = document.createElement('a');
        a.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(a.href), 10_000);
    }

    function save() {
        const bytes = writeLevel();
        if (bytes === null) {
            showMessage(message());
            return;
        }
        download(bytes, ed.name === 'shared.lvl' ? 'level.lvl' : ed.name);
        ed.dirty = false;
    }

    function showMessage(m) {
        const line = $('check');
        line.classList.add('bad');
        line.textContent = m;
    }

    // A file from the button or a drop: the reader's message when it refuses, the map unchanged.
    async function openFile(file) {
        const bytes = new Uint8Array(await file.arrayBuffer());
        if (ed.dirty && !confirm('Discard the unsaved edits?')) {
            return;
        }
        if (!openText(bytes, file.name)) {
            showMessage(message());
            ed.lastOpenRefused = message();
            return;
        }
        ed.lastOpenRefused = null;
        began(file.name, new TextDecoder().decode(bytes));
    }

    // The map's scale: the whole grid, or the cells the world uses (and one more) filling it.
    function fit() {
        let n = 8;
        for (let y = 0; y < kGrid; ++y) {
            for (let x = 0; x < kGrid; ++x) {
                if (faceAt(x, y, false)[1] !== 0 || faceAt(x, y, true)[1] !== 0) {
                    n = Math.max(n, x + 2, y + 2);
                }
            }
        }
        ed.zoom = ed.fitted ? kGrid / Math.min(n, kGrid) : 1;
        $('zoom').classList.toggle('on', !ed.fitted);
    }

    // A level newly open: no edits yet, and the walk takes it.
    function began(name, baseText) {
        ed.name = name;
        ed.base = baseText;
        ed.undo = [];
        ed.redo = [];
        ed.dirty = false;
        ed.selection = null;
        fit();
        check();
        saveDraft();
    }

    async function shareLinks() {
        const bytes = writeLevel();
        if (bytes === null) {
            showMessage(message());
            return null;
        }
        const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
        const packed = new Uint8Array(await new Response(stream).arrayBuffer());
        let binary = '';
        for (const b of packed) {
            binary += String.fromCharCode(b);
        }
        const data = btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
        const here = new URL('.', location.href).href;
        const links = { walk: `${here}index.html#level=${data}`, edit: `${here}edit.html#level=${data}` };
        $('share-walk').value = links.walk;
        $('share-edit').value = links.edit;
        $('share-links').hidden = false;
        try {
            await navigator.clipboard.writeText(links.walk + '\n' + links.edit);
        } catch {
            // without the clipboard the links stand on the page
        }
        return links;
    }
    ed.share = shareLinks;
    ed.check = () => check();

    // --- the map ---

    const map = $('map');
    const g = map.getContext('2d');

    function colourOf(face) {
        return ed.colours[face[0] & 0x7f] || '#888';
    }

    function faceLine(x, y, onX) {
        return onX ? [x * kCell, y * kCell, x * kCell, (y + 1) * kCell] : [x * kCell, y * kCell, (x + 1) * kCell, y * kCell];
    }

    function strokeLine(l) {
        g.beginPath();
        g.moveTo(l[0], l[1]);
        g.lineTo(l[2], l[3]);
        g.stroke();
    }

    // Solid: a full line; see-through: dashes; mirror: a double line. Mirrored: a tick across the
    // middle; passable: a gap in the middle.
    function drawFace(x, y, onX, face) {
        const kind = face[1] & 0x7f;
        const l = faceLine(x, y, onX);
        g.strokeStyle = colourOf(face);
        g.lineWidth = 4;
        g.setLineDash(kind === 2 ? [4, 3] : []);
        if (kind === 3) {
            const [dx, dy] = onX ? [2, 0] : [0, 2];
            g.lineWidth = 2;
            strokeLine([l[0] - dx, l[1] - dy, l[2] - dx, l[3] - dy]);
            strokeLine([l[0] + dx, l[1] + dy, l[2] + dx, l[3] + dy]);
        } else {
            strokeLine(l);
        }
        g.setLineDash([]);
        const mx = (l[0] + l[2]) / 2, my = (l[1] + l[3]) / 2;
        if ((face[1] & kBlocking) === 0) {
            g.fillStyle = '#111';
            g.fillRect(mx - 3, my - 3, 6, 6);
        }
        if ((face[0] & 0x80) !== 0) {
            g.strokeStyle = '#fff';
            g.lineWidth = 1;
            strokeLine(onX ? [mx - 5, my, mx + 5, my] : [mx, my - 5, mx, my + 5]);
        }
    }

    const toMap = (fixed) => fixed / 65536 * kCell;

    function draw() {
        if (!ed.ready) {
            return;
        }
        const i = info();
        g.setTransform(1, 0, 0, 1, 0, 0);
        g.fillStyle = '#111';
        g.fillRect(0, 0, map.width, map.height);
        g.setTransform(ed.zoom, 0, 0, ed.zoom, kPad, kPad);
        g.fillStyle = '#333';
        for (let y = 0; y <= kGrid; ++y) {
            for (let x = 0; x <= kGrid; ++x) {
                g.fillRect(x * kCell - 1, y * kCell - 1, 2, 2);
            }
        }
        for (let y = 0; y < kGrid; ++y) {
            for (let x = 0; x < kGrid; ++x) {
                for (const onX of [false, true]) {
                    const f = faceAt(x, y, onX);
                    if (f[1] !== 0) {
                        drawFace(x, y, onX, f);
                    }
                    if (ed.problem && ed.problem.kind === 'texture' && f[1] !== 0 && (f[0] & 0x7f) >= i.textureCount) {
                        mark(faceLine(x, y, onX));
                    }
                }
            }
        }
        if (i.flicker.present) {
            g.strokeStyle = '#ff0';
            g.lineWidth = 1;
            g.setLineDash([2, 2]);
            const l = faceLine(i.flicker.x, i.flicker.y, i.flicker.onX);
            g.strokeRect(Math.min(l[0], l[2]) - 4, Math.min(l[1], l[3]) - 4, Math.abs(l[2] - l[0]) + 8, Math.abs(l[3] - l[1]) + 8);
            g.setLineDash([]);
        }
        if (ed.problem && ed.problem.kind === 'open') {
            mark(faceLine(ed.problem.x, ed.problem.y, ed.problem.onX));
        }
        if (ed.rays) {
            drawRays();
        }
        // The start: a green dot and its heading.
        drawPose(i.start, '#4c4', 6);
        if (ed.problem && ed.problem.kind === 'start') {
            g.strokeStyle = '#f33';
            g.lineWidth = 2;
            g.beginPath();
            g.arc(toMap(i.start.x), toMap(i.start.y), 10, 0, 2 * Math.PI);
            g.stroke();
        }
        // The player and its view cone: the first and the last column's directions.
        const px = toMap(i.player.x), py = toMap(i.player.y);
        g.fillStyle = 'rgba(120, 170, 255, 0.25)';
        g.beginPath();
        g.moveTo(px, py);
        for (const [dx, dy] of i.cone) {
            const n = Math.hypot(dx, dy) || 1;
            g.lineTo(px + dx / n * 3 * kCell, py + dy / n * 3 * kCell);
        }
        g.closePath();
        g.fill();
        drawPose(i.player, '#7af', 4);
        if (ed.selection) {
            const s = ed.selection;
            g.strokeStyle = '#fff';
            g.lineWidth = 1;
            g.setLineDash([5, 3]);
            g.strokeRect(s.x0 * kCell + 0.5, s.y0 * kCell + 0.5, (s.x1 - s.x0 + 1) * kCell, (s.y1 - s.y0 + 1) * kCell);
            g.setLineDash([]);
        }
        if (preview) {
            g.strokeStyle = 'rgba(255, 255, 255, 0.6)';
            g.lineWidth = 2;
            for (const [x, y, onX] of preview) {
                strokeLine(faceLine(x, y, onX));
            }
        }
    }

    // A face the check names, as wide and its word as large on the screen at every zoom.
    function mark(l) {
        g.strokeStyle = '#f33';
        g.lineWidth = 10 / ed.zoom;
        g.globalAlpha = 0.7;
        strokeLine(l);
        g.globalAlpha = 1;
        g.fillStyle = '#f33';
        g.font = `bold ${Math.round(16 / ed.zoom)}px sans-serif`;
        g.fillText(ed.problem && ed.problem.kind === 'open' ? 'open' : 'texture',
                   (l[0] + l[2]) / 2 + 8 / ed.zoom, (l[1] + l[3]) / 2 - 8 / ed.zoom);
    }

    function drawPose(p, colour, r) {
        const x = toMap(p.x), y = toMap(p.y);
        const a = p.angle / 65536 * 2 * Math.PI;
        g.fillStyle = colour;
        g.beginPath();
        g.arc(x, y, r, 0, 2 * Math.PI);
        g.fill();
        g.strokeStyle = colour;
        g.lineWidth = 2;
        strokeLine([x, y, x + Math.cos(a) * kCell, y + Math.sin(a) * kCell]);
    }

    // --- the rays, as the walk's record has them ---

    function readRays() {
        const h = heap32();
        let p = M()._velmoraEditRayRecord() >> 2;
        const count = h[p++];
        const rays = [];
        for (let r = 0; r < count; ++r) {
            const ray = { column: h[p], eye: [h[p + 1] / 65536, h[p + 2] / 65536], hits: [] };
            const n = h[p + 3];
            p += 4;
            for (let k = 0; k < n; ++k, p += 6) {
                ray.hits.push({ x: h[p] / 65536, y: h[p + 1] / 65536, cell: [h[p + 2], h[p + 3]], onX: h[p + 4] === 1, kind: h[p + 5] });
            }
            rays.push(ray);
        }
        return rays;
    }

    function drawRays() {
        const rays = readRays();
        const middle = info().viewWidth >> 1;
        for (const ray of rays) {
            g.strokeStyle = ray.column === middle ? '#ff4' : 'rgba(255, 140, 60, 0.8)';
            g.lineWidth = ray.column === middle ? 2 : 1;
            g.beginPath();
            g.moveTo(ray.eye[0] * kCell, ray.eye[1] * kCell);
            for (const hit of ray.hits) {
                g.lineTo(hit.x * kCell, hit.y * kCell);
            }
            g.stroke();
            g.fillStyle = g.strokeStyle;
            for (const hit of ray.hits) {
                g.fillRect(hit.x * kCell - 1.5, hit.y * kCell - 1.5, 3, 3);
            }
        }
    }

    function setRays(on) {
        ed.rays = on;
        $('rays').checked = on;
        M()._velmoraEditRays(on ? 1 : 0);
    }

    // --- the pointer on the map ---

    // The point in cells; the nearest face; the nearest corner.
    const cellsOf = (e) => {
        const r = map.getBoundingClientRect();
        const k = map.width / r.width;
        const cellPixels = kCell * ed.zoom;
        return [((e.clientX - r.left) * k - kPad) / cellPixels, ((e.clientY - r.top) * k - kPad) / cellPixels];
    };
    function nearestFace([fx, fy]) {
        const dx = Math.abs(fx - Math.round(fx)), dy = Math.abs(fy - Math.round(fy));
        return dx < dy ? [Math.round(fx), Math.floor(fy), true] : [Math.floor(fx), Math.round(fy), false];
    }
    const corner = ([fx, fy]) => [Math.round(fx), Math.round(fy)];
    const cell = ([fx, fy]) => [Math.floor(fx), Math.floor(fy)];
    const fixed = (v) => Math.round(v * 65536);
    const heading = (dx, dy) => (((Math.round(Math.atan2(dy, dx) / (2 * Math.PI) * 65536)) % 65536) + 65536) % 65536;

    // The run of faces along one grid line between two corners, and the outline of a rectangle.
    function lineFaces(a, b) {
        const faces = [];
        if (Math.abs(b[0] - a[0]) >= Math.abs(b[1] - a[1])) {
            for (let x = Math.min(a[0], b[0]); x < Math.max(a[0], b[0]); ++x) {
                faces.push([x, a[1], false]);
            }
        } else {
            for (let y = Math.min(a[1], b[1]); y < Math.max(a[1], b[1]); ++y) {
                faces.push([a[0], y, true]);
            }
        }
        return faces;
    }
    function roomFaces(a, b) {
        const [x0, x1] = [Math.min(a[0], b[0]), Math.max(a[0], b[0])];
        const [y0, y1] = [Math.min(a[1], b[1]), Math.max(a[1], b[1])];
        return [...lineFaces([x0, y0], [x1, y0]), ...lineFaces([x0, y1], [x1, y1]),
                ...lineFaces([x0, y0], [x0, y1]), ...lineFaces([x1, y0], [x1, y1])];
    }

    // The faces of a selection: those inside it and on its outline.
    function selectionFaces(s) {
        const faces = [];
        for (let y = s.y0; y <= s.y1 + 1; ++y) {
            for (let x = s.x0; x <= s.x1 + 1; ++x) {
                if (x <= s.x1 && y < kGrid) {
                    faces.push([x, y, false]);
                }
                if (y <= s.y1 && x < kGrid) {
                    faces.push([x, y, true]);
                }
            }
        }
        return faces.filter(([x, y]) => x < kGrid && y < kGrid);
    }
    function copySelection() {
        const s = ed.selection;
        if (!s) {
            return false;
        }
        ed.clipboard = { faces: selectionFaces(s).map(([x, y, onX]) => [x - s.x0, y - s.y0, onX, faceAt(x, y, onX)]) };
        return true;
    }
    const clearSelection = (s) => selectionFaces(s).map(([x, y, onX]) => [x, y, onX, kOpen]);
    const pasteAt = (clip, [x0, y0]) => clip.faces.map(([dx, dy, onX, f]) => [x0 + dx, y0 + dy, onX, f]);

    let drag = null;
    let preview = null;

    map.addEventListener('pointerdown', (e) => {
        if (!ed.ready || e.button !== 0) {
            return;
        }
        map.focus();
        map.setPointerCapture(e.pointerId);
        const p = cellsOf(e);
        const i = info();
        if (ed.pasting && ed.clipboard) {
            ed.pasting = false;
            commit(faceChanges(pasteAt(ed.clipboard, cell(p))));
            return;
        }
        switch (ed.tool) {
        case 'face':
        case 'erase':
            drag = { tool: ed.tool, faces: [] };
            dragFace(p);
            break;
        case 'line':
        case 'room':
            drag = { tool: ed.tool, from: corner(p) };
            preview = [];
            break;
        case 'pick': {
            const [x, y, onX] = nearestFace(p);
            const f = faceAt(x, y, onX);
            if (f[1] !== 0) {
                pick(f);
            }
            break;
        }
        case 'select':
            drag = { tool: 'select', from: cell(p) };
            ed.selection = { x0: drag.from[0], y0: drag.from[1], x1: drag.from[0], y1: drag.from[1] };
            break;
        case 'move':
            if (ed.selection) {
                drag = { tool: 'move', from: cell(p) };
            }
            break;
        case 'start':
            drag = { tool: 'start', before: i.start, at: [fixed(p[0]), fixed(p[1])] };
            M()._velmoraEditSetStart(drag.at[0], drag.at[1], i.start.angle);
            break;
        case 'flicker': {
            const [x, y, onX] = nearestFace(p);
            const f = i.flicker;
            const same = f.present && f.x === x && f.y === y && f.onX === onX;
            commitFlicker(same ? { present: false, x: f.x, y: f.y, onX: f.onX } : { present: true, x, y, onX });
            break;
        }
        case 'walk':
            drag = { tool: 'walk', at: [fixed(p[0]), fixed(p[1])], angle: i.player.angle };
            break;
        default:
            break;
        }
        draw();
    });

    function dragFace(p) {
        const [x, y, onX] = nearestFace(p);
        drag.faces.push([x, y, onX, drag.tool === 'erase' ? kOpen : brushFace()]);
        preview = drag.faces.map(([fx, fy, fo]) => [fx, fy, fo]);
    }

    map.addEventListener('pointermove', (e) => {
        if (!drag) {
            return;
        }
        const p = cellsOf(e);
        if (drag.tool === 'face' || drag.tool === 'erase') {
            dragFace(p);
        } else if (drag.tool === 'line') {
            preview = lineFaces(drag.from, corner(p));
        } else if (drag.tool === 'room') {
            preview = roomFaces(drag.from, corner(p));
        } else if (drag.tool === 'select') {
            const c = cell(p);
            ed.selection = { x0: Math.min(drag.from[0], c[0]), y0: Math.min(drag.from[1], c[1]),
                             x1: Math.max(drag.from[0], c[0]), y1: Math.max(drag.from[1], c[1]) };
        } else if (drag.tool === 'start' || drag.tool === 'walk') {
            const dx = fixed(p[0]) - drag.at[0], dy = fixed(p[1]) - drag.at[1];
            if (Math.hypot(dx, dy) > 0.2 * 65536) {
                drag.angle = heading(dx, dy);
                if (drag.tool === 'start') {
                    M()._velmoraEditSetStart(drag.at[0], drag.at[1], drag.angle);
                }
            }
        }
        draw();
    });

    map.addEventListener('pointerup', (e) => {
        if (!drag) {
            return;
        }
        const p = cellsOf(e);
        const d = drag;
        drag = null;
        preview = null;
        if (d.tool === 'face' || d.tool === 'erase') {
            commit(faceChanges(d.faces));
        } else if (d.tool === 'line') {
            commit(faceChanges(lineFaces(d.from, corner(p)).map((f) => [...f, brushFace()])));
        } else if (d.tool === 'room') {
            commit(faceChanges(roomFaces(d.from, corner(p)).map((f) => [...f, brushFace()])));
        } else if (d.tool === 'move') {
            const to = cell(p);
            const [dx, dy] = [to[0] - d.from[0], to[1] - d.from[1]];
            if ((dx !== 0 || dy !== 0) && copySelection()) {
                const s = ed.selection;
                const moved = { x0: s.x0 + dx, y0: s.y0 + dy, x1: s.x1 + dx, y1: s.y1 + dy };
                // The cleared faces first, the moved ones over them.
                const list = [...pasteAt(ed.clipboard, [moved.x0, moved.y0]), ...clearSelection(s)];
                commit(faceChanges(list));
                ed.selection = moved;
            }
        } else if (d.tool === 'walk') {
            // A click keeps the player's heading; a drag turns it the way of the drag.
            const ok = M()._velmoraEditWalkFrom(d.at[0], d.at[1], d.angle) === 1;
            if (!ok) {
                showMessage('The walk cannot stand there: it is outside the world or on a blocking line.');
            }
        } else if (d.tool === 'start') {
            const after = info().start;
            M()._velmoraEditSetStart(d.before.x, d.before.y, d.before.angle);
            commit([{ start: true, before: d.before, after }]);
        }
        draw();
    });

    function commitFlicker(after) {
        commit([{ flicker: true, before: info().flicker, after }]);
    }

    function pick(face) {
        ed.brush = { texture: face[0] & 0x7f, kind: face[1] & 0x7f, mirrored: (face[0] & 0x80) !== 0,
                     passable: (face[1] & kBlocking) === 0 };
        showBrush();
    }

    // --- buttons, palette and keys ---

    function setTool(tool) {
        ed.tool = tool;
        ed.pasting = false;
        for (const b of document.querySelectorAll('#tools button')) {
            b.classList.toggle('on', b.dataset.tool === tool);
        }
    }

    function showBrush() {
        for (const b of document.querySelectorAll('#kinds button[data-kind]')) {
            b.classList.toggle('on', Number(b.dataset.kind) === ed.brush.kind);
        }
        $('mirrored').classList.toggle('on', ed.brush.mirrored);
        $('passable').classList.toggle('on', ed.brush.passable);
        [...$('palette').children].forEach((c, n) => c.classList.toggle('on', n === ed.brush.texture));
    }

    function setTexture(n) {
        const count = ed.textures.length;
        if (count > 0) {
            ed.brush.texture = ((n % count) + count) % count;
            showBrush();
        }
    }

    const actions = {
        undo, redo,
        copy: () => copySelection(),
        cut: () => { if (copySelection()) { commit(faceChanges(clearSelection(ed.selection))); } },
        paste: () => { if (ed.clipboard) { ed.pasting = true; } },
        clear: () => { if (ed.selection) { commit(faceChanges(clearSelection(ed.selection))); } },
        open: () => $('open-file').click(),
        save,
        share: () => shareLinks(),
        rays: () => setRays(!ed.rays),
        zoom: () => { ed.fitted = !ed.fitted; fit(); },
    };

    const toolKeys = { KeyF: 'face', KeyL: 'line', KeyR: 'room', KeyE: 'erase', KeyI: 'pick', KeyS: 'select',
                       KeyG: 'move', KeyT: 'start', KeyK: 'flicker', KeyW: 'walk' };

    // Keys on the map are the editor's; elsewhere they are the walk's (velmora-page.js).
    map.addEventListener('keydown', (e) => {
        e.stopPropagation();
        if (!ed.ready) {
            return;
        }
        const ctrl = e.ctrlKey || e.metaKey;
        let handled = true;
        if (ctrl && e.code === 'KeyZ') {
            (e.shiftKey ? redo : undo)();
        } else if (ctrl && e.code === 'KeyY') {
            redo();
        } else if (ctrl && e.code === 'KeyC') {
            actions.copy();
        } else if (ctrl && e.code === 'KeyX') {
            actions.cut();
        } else if (ctrl && e.code === 'KeyV') {
            actions.paste();
        } else if (ctrl && e.code === 'KeyS') {
            save();
        } else if (ctrl) {
            handled = false;
        } else if (toolKeys[e.code]) {
            setTool(toolKeys[e.code]);
        } else if (/^Digit[123]$/.test(e.code)) {
            ed.brush.kind = Number(e.code.slice(5));
            showBrush();
        } else if (e.code === 'KeyM') {
            ed.brush.mirrored = !ed.brush.mirrored;
            showBrush();
        } else if (e.code === 'KeyP') {
            ed.brush.passable = !ed.brush.passable;
            showBrush();
        } else if (e.code === 'BracketLeft' || e.code === 'BracketRight') {
            setTexture(ed.brush.texture + (e.code === 'BracketLeft' ? -1 : 1));
        } else if (e.code === 'Delete' || e.code === 'Backspace') {
            actions.clear();
        } else if (e.code === 'KeyO') {
            actions.open();
        } else if (e.code === 'KeyH') {
            actions.share();
        } else if (e.code === 'KeyY') {
            actions.rays();
        } else if (e.code === 'KeyZ') {
            actions.zoom();
        } else if (e.code === 'Escape') {
            ed.selection = null;
            ed.pasting = false;
        } else {
            handled = false;
        }
        if (handled) {
            e.preventDefault();
            draw();
        }
    });
    map.addEventListener('keyup', (e) => e.stopPropagation());

    for (const b of document.querySelectorAll('#tools button')) {
        b.addEventListener('click', () => setTool(b.dataset.tool));
    }
    for (const b of document.querySelectorAll('#kinds button[data-kind]')) {
        b.addEventListener('click', () => { ed.brush.kind = Number(b.dataset.kind); showBrush(); });
    }
    $('mirrored').addEventListener('click', () => { ed.brush.mirrored = !ed.brush.mirrored; showBrush(); });
    $('passable').addEventListener('click', () => { ed.brush.passable = !ed.brush.passable; showBrush(); });
    for (const name of ['undo', 'redo', 'copy', 'cut', 'paste', 'open', 'save', 'share', 'zoom']) {
        $(name).addEventListener('click', () => { if (ed.ready) { actions[name](); draw(); } });
    }
    $('rays').addEventListener('change', () => { if (ed.ready) { setRays($('rays').checked); } });
    $('open-file').addEventListener('change', () => {
        const file = $('open-file').files[0];
        $('open-file').value = '';
        if (file && ed.ready) {
            openFile(file);
        }
    });
    // A file dropped here is a level for the map, not a recording for the walk page's own drop
    // handler (velmora-page.js, which listens after this one).
    document.addEventListener('dragover', (e) => e.preventDefault());
    document.addEventListener('drop', (e) => {
        e.preventDefault();
        e.stopImmediatePropagation();
        const file = e.dataTransfer && e.dataTransfer.files[0];
        if (file && ed.ready) {
            openFile(file);
        }
    });
    window.addEventListener('beforeunload', (e) => {
        if (ed.dirty) {
            e.preventDefault();
            e.returnValue = '';
        }
    });

    // The palette: every texture of the list, as the program loaded it.
    function makePalette() {
        const count = info().textureCount;
        const sizeP = M()._malloc(8);
        for (let n = 0; n < count; ++n) {
            const p = M()._velmoraEditTexture(n, sizeP);
            if (p === 0) {
                continue;
            }
            const [w, h] = [heap32()[sizeP >> 2], heap32()[(sizeP >> 2) + 1]];
            const rgba = heap8().slice(p, p + w * h * 4);
            let r = 0, gr = 0, b = 0;
            for (let k = 0; k < rgba.length; k += 4) {
                r += rgba[k];
                gr += rgba[k + 1];
                b += rgba[k + 2];
            }
            const px = w * h || 1;
            ed.colours[n] = `rgb(${Math.round(r / px)}, ${Math.round(gr / px)}, ${Math.round(b / px)})`;
            ed.textures[n] = { width: w, height: h, rgba };
            const c = document.createElement('canvas');
            c.width = w;
            c.height = h;
            c.title = `texture ${n}`;
            c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), 0, 0);
            c.addEventListener('click', () => setTexture(n));
            $('palette').appendChild(c);
        }
        M()._free(sizeP);
    }

    // Once the walk runs: the level it started on, the draft's edits again, the palette.
    function init() {
        if (!M() || M()._velmoraEditOpenFile === undefined) {
            return false;
        }
        const ok = withString(openName, (p) => M()._velmoraEditOpenFile(p)) === 1;
        if (!ok) {
            showMessage(message());
            return true;
        }
        const base = new TextDecoder().decode(writtenBytes());
        makePalette();
        ed.ready = true;
        if (draft && !openText(new TextEncoder().encode(draft.base), draft.name || 'level.lvl')) {
            draft = null;            // a draft the reader no longer takes is dropped
        }
        if (draft) {
            ed.name = draft.name || 'level.lvl';
            ed.base = draft.base;
            for (const changes of draft.undo) {
                for (const c of changes) {
                    applyChange(c, 'after');
                }
            }
            ed.undo = draft.undo;
            ed.redo = Array.isArray(draft.redo) ? draft.redo : [];
            ed.dirty = ed.undo.length > 0;
            fit();
            check();
        } else {
            began(openName, base);
        }
        setTool(ed.tool);
        showBrush();
        return true;
    }

    function frame() {
        const running = window.velmora && window.velmora.frames > 0 && window.velmora.ended === null;
        if (!ed.ready && running && !ed.failed) {
            ed.failed = !init() ? false : !ed.ready;
        }
        draw();
        requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
})();
