'use strict';
// The alarms part of the clock page: the alarms view with its editor, the ringing view and
// its tone. Decisions come from TavrinSchedule, the stored list from TavrinAlarmStore; this
// file only keeps the state, draws it and talks through the functions main.js hands in.

var TavrinAlarms = (function () {
    var Store = TavrinAlarmStore;
    var Sched = TavrinSchedule;
    var LOCAL_KEY = 'tavrin.alarms';
    var RING_LIMIT = 10 * 60 * 1000;
    var RISE_SECONDS = 30;
    var WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
    var WD = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
    var MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
    var WEEK_ORDER = [1, 2, 3, 4, 5, 6, 0];

    function noop() {}

    function create(opts) {
        var root = opts.root;
        var doc = root.ownerDocument;
        var win = doc.defaultView;
        var post = opts.post || function () { return false; };
        var clock = opts.now || function () { return Date.now(); };
        var onRingingChange = opts.onRingingChange || noop;

        var loaded = false;
        var local = false;          // no program: the list lives in localStorage
        var entries = [];           // alarms, and {kept, why} items carried over untouched
        var blocked = null;         // {text, reason}: the stored list could not be read
        var blockedNoticeHidden = false;
        var nextDue = Infinity;
        var lastTick = null;
        var lastOffset = null;
        var ringing = [];           // {id, label, time, at, late, source, started, timer}
        var ringFocus = null;
        var sheet = null;           // the alarms view, while open
        var editing = null;         // null, 'new' or an alarm id
        var sheetFocus = null;
        var ringView = null;
        // A live region that exists before its content, so that screen readers announce a missed alarm.
        var notices = h('div', { class: 'alarm-notices', role: 'status', 'aria-live': 'polite' });
        root.appendChild(notices);
        var audio = { ctx: null, nodes: null, unlocked: false };

        // --- small DOM helpers: text always goes in as text, never as markup ---
        function h(tag, attrs, children) {
            var e = doc.createElement(tag);
            if (attrs) {
                Object.keys(attrs).forEach(function (k) {
                    var v = attrs[k];
                    if (v === null || v === undefined || v === false) return;
                    if (k === 'text') e.textContent = v;
                    else if (k === 'on') Object.keys(v).forEach(function (t) { e.addEventListener(t, v[t]); });
                    else if (k === 'checked' || k === 'disabled' || k === 'value') e[k] = v;
                    else e.setAttribute(k, v === true ? '' : v);
                });
            }
            (children || []).forEach(function (c) {
                if (c === null || c === undefined || c === false) return;
                e.appendChild(typeof c === 'string' ? doc.createTextNode(c) : c);
            });
            return e;
        }

        function alarms() {
            return entries.filter(function (e) { return e.kept === undefined; });
        }

        function find(id) {
            for (var i = 0; i < entries.length; i++) if (entries[i].id === id) return entries[i];
            return null;
        }

        // --- wording ---
        function twelveHour() {
            return doc.documentElement.classList.contains('h12');
        }

        function showTime(hhmm) {
            var t = Sched.parseTime(hhmm);
            if (!t) return hhmm;
            if (!twelveHour()) return hhmm;
            var h12 = t.h % 12 === 0 ? 12 : t.h % 12;
            return h12 + ':' + (t.m < 10 ? '0' : '') + t.m + (t.h < 12 ? ' AM' : ' PM');
        }

        function showInstant(ms) {
            var d = new Date(ms);
            var hhmm = (d.getHours() < 10 ? '0' : '') + d.getHours() + ':' + (d.getMinutes() < 10 ? '0' : '') + d.getMinutes();
            return WD[d.getDay()] + ' ' + d.getDate() + ' ' + MONTHS[d.getMonth()] + ' ' + showTime(hhmm);
        }

        function showRepeat(days) {
            if (!days.length) return 'Once';
            if (days.length === 7) return 'Every day';
            var key = days.join(',');
            if (key === '1,2,3,4,5') return 'Weekdays';
            if (key === '0,6') return 'Weekends';
            return WEEK_ORDER.filter(function (d) { return days.indexOf(d) >= 0; })
                .map(function (d) { return WD[d]; }).join(', ');
        }

        function showLate(ms) {
            var min = Math.round(ms / 60000);
            if (min < 1) return '';
            return min === 1 ? '1 minute late' : min + ' minutes late';
        }

        function nameOf(a) {
            return showTime(a.time) + (a.label ? ' ' + a.label : '');
        }

        function formatCount(n) {
            return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
        }

        // --- storage ---
        function readLocal() {
            try {
                return win.localStorage.getItem(LOCAL_KEY);
            } catch (e) {
                return null;
            }
        }

        function write() {
            if (!loaded || blocked) return false;
            var text = Store.serialise(entries);
            if (text.length > Store.LIMIT) {
                say('The alarms list is too long to store (' + formatCount(text.length) + ' characters, at most ' +
                    formatCount(Store.LIMIT) + '). Delete an alarm or shorten a label.');
                return false;
            }
            if (local) {
                try {
                    win.localStorage.setItem(LOCAL_KEY, text);
                } catch (e) {
                    say('This browser does not keep the alarms; they last until the page is closed.');
                }
                return true;
            }
            return post('alarms:' + text);
        }

        // Applies an edit only if the list it makes can always be stored.
        function commit(next) {
            var size = Store.fits(next);
            if (!size.ok) {
                say('Not saved: the alarms list would need ' + formatCount(size.length) + ' characters and at most ' +
                    formatCount(size.limit) + ' can be stored. Shorten the label or delete an alarm.', true);
                return false;
            }
            entries = next;
            say('');
            write();
            refreshDue();
            renderAll();
            return true;
        }

        function edited(a, changes) {
            var copy = {};
            Object.keys(a).forEach(function (k) { copy[k] = a[k]; });
            Object.keys(changes).forEach(function (k) { copy[k] = changes[k]; });
            return copy;
        }

        function replaceAlarm(id, changes) {
            return entries.map(function (e) { return e.id === id ? edited(e, changes) : e; });
        }

        // --- deciding ---
        function refreshDue() {
            nextDue = Infinity;
            alarms().forEach(function (a) { nextDue = Math.min(nextDue, Sched.dueAt(a)); });
        }

        function tick(now) {
            if (typeof now !== 'number' || !isFinite(now)) now = clock();
            expireRinging(now, false);
            if (!loaded || blocked) return;
            var offset = new Date(now).getTimezoneOffset();
            // A clock set back, or a new zone offset, makes the cached due time meaningless.
            var full = lastTick === null || now < lastTick || offset !== lastOffset;
            lastTick = now;
            lastOffset = offset;
            if (!full && now < nextDue) return;

            var changed = false;
            var rings = [];
            var missed = false;
            alarms().forEach(function (a) {
                for (var guard = 0; guard < 4; guard++) {
                    var r = Sched.check(a, now);
                    if (Object.keys(r.changes).length) {
                        Object.keys(r.changes).forEach(function (k) { a[k] = r.changes[k]; });
                        changed = true;
                    }
                    if (!r.event) break;
                    if (r.event === 'ring') rings.push({ alarm: a, r: r });
                    else if (r.event === 'missed') {
                        a.missed = r.at;
                        missed = true;
                    }
                }
            });
            refreshDue();
            if (changed) write();
            if (rings.length) startRinging(rings, now);
            if (changed || missed) renderAll();
        }

        // --- ringing ---
        function startRinging(rings, now) {
            var first = ringing.length === 0;
            rings.forEach(function (x) {
                ringing = ringing.filter(function (g) {
                    if (g.id !== x.alarm.id) return true;
                    win.clearTimeout(g.timer);
                    return false;
                });
                var entry = {
                    id: x.alarm.id, label: x.alarm.label, time: x.alarm.time, at: x.r.at, late: x.r.late,
                    source: x.r.source, started: now, timer: 0,
                };
                // Also measured from the page's own timer, in case the wall clock is set back meanwhile.
                entry.timer = win.setTimeout(function () { expireRinging(clock(), entry); }, RING_LIMIT);
                ringing.push(entry);
            });
            post('alarm');
            if (first) {
                ringFocus = doc.activeElement;
                onRingingChange(true);
                startTone();
            }
            renderRinging();
            if (first) focusIn(ringView, '.alarm-snooze');
        }

        // Ends the ringing of entries that rang unanswered for 10 minutes: they count as missed.
        function expireRinging(now, only) {
            if (!ringing.length) return;
            var stale = ringing.filter(function (g) { return g === only || now - g.started >= RING_LIMIT; });
            if (!stale.length) return;
            stale.forEach(function (g) {
                var a = find(g.id);
                if (a) a.missed = g.at;
            });
            stopRinging(stale);
            write();
            renderAll();
        }

        function stopRinging(which) {
            which.forEach(function (g) { win.clearTimeout(g.timer); });
            ringing = ringing.filter(function (g) { return which.indexOf(g) < 0; });
            if (ringing.length) {
                renderRinging();
                return;
            }
            stopTone();
            if (ringView) {
                ringView.remove();
                ringView = null;
            }
            onRingingChange(false);
            var back = ringFocus;
            ringFocus = null;
            if (sheet) focusIn(sheet, null);
            else if (back && back !== doc.body && doc.contains(back)) back.focus();
            else if (doc.activeElement && root.contains(doc.activeElement)) doc.activeElement.blur();
        }

        function snoozeAll() {
            if (!ringing.length) return;
            var now = clock();
            var shown = ringing.slice();
            shown.forEach(function (g) {
                var a = find(g.id);
                if (a) a.snoozeUntil = Sched.snooze(a, now).snoozeUntil;
            });
            stopRinging(shown);
            refreshDue();
            write();
            renderAll();
        }

        function dismissAll() {
            if (!ringing.length) return;
            stopRinging(ringing.slice());
            renderAll();
        }

        function renderRinging() {
            if (!ringView) {
                ringView = h('div', {
                    class: 'alarm-ringing', role: 'alertdialog', 'aria-modal': 'true',
                    'aria-labelledby': 'alarm-ring-title', 'aria-describedby': 'alarm-ring-detail',
                });
                root.appendChild(ringView);
            }
            var one = ringing.length === 1 ? ringing[0] : null;
            var detail = h('ul', { id: 'alarm-ring-detail', class: 'alarm-ring-detail' }, ringing.map(function (g) {
                var bits = [];
                if (!one && g.label) bits.push(g.label);
                bits.push(g.source === 'snooze' ? 'snoozed' : 'set for ' + showTime(g.time));
                var late = showLate(g.late);
                if (late) bits.push(late);
                return h('li', { text: bits.join(' \u00b7 ') });
            }));
            var snoozeMin = one ? (find(one.id) || { snooze: Store.DEFAULT_SNOOZE }).snooze : null;
            ringView.replaceChildren(h('div', { class: 'alarm-ring-body' }, [
                h('p', { class: 'alarm-ring-time' }, [
                    h('time', { datetime: one ? one.time : null, text: one ? showTime(one.time) : 'Alarms' }),
                ]),
                h('h2', { id: 'alarm-ring-title', class: 'alarm-ring-title',
                    text: one ? (one.label || 'Alarm') : ringing.length + ' alarms' }),
                detail,
                h('div', { class: 'alarm-ring-buttons' }, [
                    h('button', { type: 'button', class: 'alarm-snooze', 'aria-keyshortcuts': 'S Space',
                        on: { click: snoozeAll } }, [
                        h('span', { text: snoozeMin ? 'Snooze ' + snoozeMin + ' min' : 'Snooze' }),
                        h('small', { text: 'S or Space' }),
                    ]),
                    h('button', { type: 'button', class: 'alarm-dismiss', 'aria-keyshortcuts': 'Enter',
                        on: { click: dismissAll } }, [
                        h('span', { text: 'Dismiss' }),
                        h('small', { text: 'Enter' }),
                    ]),
                ]),
            ]));
        }

        // --- the tone: Web Audio only; the envelope and the pulses run inside the audio graph ---
        function ensureContext() {
            if (audio.ctx) return audio.ctx;
            var AC = win.AudioContext || win.webkitAudioContext;
            if (!AC) return null;
            try {
                audio.ctx = new AC();
            } catch (e) {
                audio.ctx = null;
            }
            return audio.ctx;
        }

        function resume() {
            var ctx = audio.ctx;
            if (!ctx || ctx.state === 'running' || ctx.state === 'closed') return;
            try {
                var p = ctx.resume();
                if (p && p.catch) p.catch(noop);
            } catch (e) { /* refused without a gesture: the flash and the program's beep remain */ }
        }

        function startTone() {
            var ctx = ensureContext();
            if (!ctx) return;
            try {
                var t = ctx.currentTime;
                var master = ctx.createGain();
                master.gain.setValueAtTime(0.0001, t);
                master.gain.exponentialRampToValueAtTime(0.015, t + 1.5);
                master.gain.linearRampToValueAtTime(0.5, t + RISE_SECONDS);
                // Pulses: gain 0.5 + 0.5 * a rounded square wave at 2 Hz.
                var pulse = ctx.createGain();
                pulse.gain.value = 0.5;
                var lfo = ctx.createOscillator();
                lfo.type = 'square';
                lfo.frequency.value = 2;
                var round = ctx.createBiquadFilter();
                round.type = 'lowpass';
                round.frequency.value = 40;
                var depth = ctx.createGain();
                depth.gain.value = 0.5;
                lfo.connect(round);
                round.connect(depth);
                depth.connect(pulse.gain);
                var low = ctx.createOscillator();
                low.frequency.value = 880;
                var high = ctx.createOscillator();
                high.frequency.value = 1320;
                var highGain = ctx.createGain();
                highGain.gain.value = 0.3;
                low.connect(pulse);
                high.connect(highGain);
                highGain.connect(pulse);
                pulse.connect(master);
                master.connect(ctx.destination);
                [low, high, lfo].forEach(function (o) { o.start(t); });
                audio.nodes = { master: master, sources: [low, high, lfo] };
            } catch (e) {
                audio.nodes = null;
            }
            resume();
        }

        function stopTone() {
            var ctx = audio.ctx;
            var nodes = audio.nodes;
            audio.nodes = null;
            if (!ctx || !nodes) return;
            try {
                var t = ctx.currentTime;
                nodes.master.gain.cancelScheduledValues(t);
                nodes.master.gain.setTargetAtTime(0, t, 0.02);
                nodes.sources.forEach(function (o) { o.stop(t + 0.15); });
                // Once silent, let the audio thread rest until the next alarm.
                nodes.sources[0].onended = function () {
                    nodes.master.disconnect();
                    if (!audio.nodes && ctx.state === 'running') ctx.suspend().catch(noop);
                };
                if (ctx.state !== 'running') {
                    nodes.master.disconnect();
                }
            } catch (e) { /* already stopped */ }
        }

        // Engines may keep audio suspended until the user acts: every input is a chance to start it.
        function onUserInput() {
            if (ringing.length) {
                ensureContext();
                resume();
                return;
            }
            if (audio.unlocked) return;
            var ctx = ensureContext();
            if (!ctx) return;
            try {
                var p = ctx.resume();
                if (p && p.then) {
                    p.then(function () {
                        if (ctx.state === 'running') audio.unlocked = true;
                        if (!ringing.length && ctx.state === 'running') ctx.suspend().catch(noop);
                    }, noop);
                }
            } catch (e) { /* try again on the next input */ }
        }

        // --- notices: missed alarms and an unreadable stored list ---
        function renderNotices() {
            var missed = alarms().filter(function (a) { return typeof a.missed === 'number'; });
            var showBlocked = blocked && !blockedNoticeHidden && !sheet;
            if (!missed.length && !showBlocked) {
                if (notices.firstChild) notices.replaceChildren();
                return;
            }
            var parts = [];
            if (missed.length) {
                parts.push(h('div', { class: 'alarm-notice alarm-missed' }, [
                    h('p', { text: missed.length === 1 ? 'Missed alarm' : 'Missed alarms' }),
                    h('ul', null, missed.map(function (a) {
                        return h('li', { text: (a.label || 'Alarm') + ' \u2014 ' + showInstant(a.missed) });
                    })),
                    h('button', { type: 'button', 'data-key': 'missed-ok', on: { click: clearMissed },
                        'aria-label': 'Clear missed alarms', text: 'OK' }),
                ]));
            }
            if (showBlocked) {
                parts.push(h('div', { class: 'alarm-notice alarm-blocked' }, [
                    h('p', { text: 'The stored alarms list cannot be read, so no alarm will ring. It is kept as it is.' }),
                    h('button', { type: 'button', on: { click: open }, text: 'Open alarms' }),
                    h('button', { type: 'button', on: { click: function () {
                        blockedNoticeHidden = true;
                        renderNotices();
                    } }, text: 'Later' }),
                ]));
            }
            notices.replaceChildren.apply(notices, parts);
        }

        function clearMissed() {
            var next = entries.map(function (e) {
                return e.kept === undefined && typeof e.missed === 'number' ? edited(e, { missed: null }) : e;
            });
            var hadFocus = notices.contains(doc.activeElement);
            commit(next);
            if (hadFocus && !sheet && doc.activeElement === doc.body) doc.body.focus();
        }

        // --- the alarms view ---
        var message = '';
        var messageIsError = false;

        function say(text, isError) {
            message = text;
            messageIsError = !!isError;
            if (!sheet) return;
            var p = sheet.querySelector('.alarms-message');
            p.textContent = text;
            p.classList.toggle('error', messageIsError);
        }

        function open() {
            if (sheet) {
                close();
                return;
            }
            sheetFocus = doc.activeElement;
            editing = null;
            message = '';
            sheet = h('div', { class: 'alarms-sheet', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'alarms-title' });
            sheet.addEventListener('click', function (ev) { if (ev.target === sheet) close(); });
            sheet.appendChild(h('div', { class: 'alarms-card' }, [
                h('div', { class: 'alarms-head' }, [
                    h('h2', { id: 'alarms-title', text: 'Alarms' }),
                    h('button', { type: 'button', class: 'alarms-close', 'data-key': 'close', on: { click: close },
                        text: 'Close' }),
                ]),
                h('p', { class: 'alarms-message', role: 'status', 'aria-live': 'polite' }),
                h('div', { class: 'alarms-body' }),
                h('div', { class: 'alarms-editor-slot' }),
                h('div', { class: 'alarms-actions' }, [
                    h('button', { type: 'button', class: 'alarms-add', 'data-key': 'add', on: { click: function () { edit('new'); } },
                        text: 'Add alarm' }),
                ]),
            ]));
            root.insertBefore(sheet, ringView);
            renderAll();
            say(message);
            if (!ringView) focusIn(sheet, null);
        }

        function close() {
            if (!sheet) return;
            sheet.remove();
            sheet = null;
            editing = null;
            renderNotices();
            var back = sheetFocus;
            sheetFocus = null;
            if (ringView) return;
            if (back && back !== doc.body && doc.contains(back)) back.focus();
            else if (doc.activeElement && doc.activeElement !== doc.body) doc.activeElement.blur();
        }

        function focusIn(container, selector) {
            if (!container) return;
            var target = selector ? container.querySelector(selector) : null;
            if (!target) {
                target = container.querySelector('.alarms-list input, .alarms-list button, .alarms-blocked button') ||
                    container.querySelector('.alarms-add:not([disabled])') || container.querySelector('button');
            }
            if (target) target.focus();
        }

        function renderAll() {
            renderNotices();
            if (!sheet) return;
            var focusKey = sheet.contains(doc.activeElement) && doc.activeElement.getAttribute('data-key');
            var body = sheet.querySelector('.alarms-body');
            var parts = [];
            if (!loaded) {
                parts.push(h('p', { class: 'alarms-empty', text: 'Waiting for the stored alarms\u2026' }));
            } else if (blocked) {
                parts.push(h('div', { class: 'alarms-blocked' }, [
                    h('p', { text: 'The stored alarms list is not a list this page can read' +
                        (blocked.reason === 'not-json' ? ' (it is not valid JSON)' : ' (it is not a JSON array)') +
                        '. It is kept unchanged and no alarm rings until you replace it. Copy it first if you need it.' }),
                    h('label', { for: 'alarms-raw', text: 'Stored alarms list' }),
                    h('textarea', { id: 'alarms-raw', readonly: true, rows: '4', spellcheck: 'false' }),
                    h('button', { type: 'button', 'data-key': 'replace', on: { click: replaceBlocked },
                        text: 'Replace with an empty list' }),
                ]));
            } else {
                var list = h('ul', { class: 'alarms-list', 'aria-label': 'Alarms list' }, entries.map(renderEntry));
                parts.push(list);
                if (!entries.length) parts.push(h('p', { class: 'alarms-empty', text: 'No alarms yet.' }));
            }
            body.replaceChildren.apply(body, parts);
            var raw = body.querySelector('#alarms-raw');
            if (raw) raw.value = blocked.text;
            sheet.querySelector('.alarms-add').disabled = !loaded || !!blocked;
            if (focusKey) {
                var again = sheet.querySelector('[data-key="' + focusKey + '"]');
                if (again) again.focus();
                else focusIn(sheet, null);
            }
        }

        function renderEntry(e) {
            if (e.kept !== undefined) {
                var id = e.kept && typeof e.kept === 'object' && typeof e.kept.id === 'string' ? e.kept.id : '';
                var key = 'kept:' + entries.indexOf(e);
                return h('li', { class: 'alarm-row alarm-kept' }, [
                    h('div', { class: 'alarm-main' }, [
                        h('span', { class: 'alarm-label', text: e.why === 'newer'
                            ? 'An alarm from a newer version of Tavrin' + (id ? ' (' + id + ')' : '') + ', kept unchanged'
                            : 'An entry this page cannot read, kept unchanged' }),
                    ]),
                    h('div', { class: 'alarm-buttons' }, [
                        h('button', { type: 'button', 'data-key': key, on: { click: function () { removeEntry(e); } },
                            'aria-label': 'Delete the entry that cannot be read', text: 'Delete' }),
                    ]),
                ]);
            }
            var name = nameOf(e);
            var now = clock();
            var next = Sched.nextRing(e, now);
            var status;
            if (next.snoozed) status = 'Snoozed until ' + showInstant(next.at);
            else if (!e.enabled) status = 'Off';
            else if (next.at === null) status = 'Not due';
            else status = 'Next: ' + showInstant(next.at);
            if (next.skipped !== null && !next.snoozed) status = 'Skipping ' + showInstant(next.skipped) + '. ' + status;
            var toggleId = 'alarm-on-' + e.id;
            var repeating = !Sched.isOnce(e);
            return h('li', { class: 'alarm-row' + (e.enabled ? '' : ' off'), 'data-id': e.id }, [
                h('div', { class: 'alarm-main' }, [
                    h('time', { class: 'alarm-time', datetime: e.time, text: showTime(e.time) }),
                    h('span', { class: 'alarm-label', text: e.label }),
                    h('span', { class: 'alarm-repeat', text: showRepeat(e.days) + ' \u00b7 snooze ' + e.snooze + ' min' }),
                    h('span', { class: 'alarm-status', text: status }),
                    typeof e.missed === 'number'
                        ? h('span', { class: 'alarm-missed-at', text: 'Missed ' + showInstant(e.missed) }) : null,
                ]),
                h('div', { class: 'alarm-buttons' }, [
                    h('span', { class: 'alarm-switch' }, [
                        h('input', { type: 'checkbox', id: toggleId, 'data-key': 'on:' + e.id, checked: e.enabled,
                            'aria-label': 'Alarm ' + name + ' on',
                            on: { change: function () { setEnabled(e.id, this.checked); } } }),
                        h('label', { for: toggleId, text: 'On' }),
                    ]),
                    h('button', { type: 'button', 'data-key': 'edit:' + e.id, 'aria-label': 'Edit ' + name,
                        on: { click: function () { edit(e.id); } }, text: 'Edit' }),
                    repeating && e.enabled ? h('button', {
                        type: 'button', 'data-key': 'skip:' + e.id,
                        'aria-label': (e.skipNext ? 'Do not skip ' : 'Skip next ') + name,
                        on: { click: function () { toggleSkip(e.id); } }, text: e.skipNext ? 'Do not skip' : 'Skip next',
                    }) : null,
                    h('button', { type: 'button', 'data-key': 'delete:' + e.id, 'aria-label': 'Delete ' + name,
                        on: { click: function () { removeEntry(e); } }, text: 'Delete' }),
                ]),
            ]);
        }

        function setEnabled(id, on) {
            var now = clock();
            var changes = on ? { enabled: true, handled: Math.floor(now) } : { enabled: false, snoozeUntil: null, skipNext: null };
            if (!commit(replaceAlarm(id, changes))) renderAll();
        }

        function toggleSkip(id) {
            var a = find(id);
            if (!a) return;
            var changes = a.skipNext ? { skipNext: null } : Sched.skipNext(a, clock());
            if (changes) commit(replaceAlarm(id, changes));
        }

        function removeEntry(e) {
            var i = entries.indexOf(e);
            if (i < 0) return;
            var next = entries.slice(0, i).concat(entries.slice(i + 1));
            if (editing === e.id) closeEditor();
            if (commit(next) && sheet) {
                var rows = sheet.querySelectorAll('.alarms-list > li');
                var row = rows[Math.min(i, rows.length - 1)];
                var target = row && row.querySelector('input, button');
                if (target) target.focus();
                else focusIn(sheet, '.alarms-add');
            }
        }

        function replaceBlocked() {
            blocked = null;
            blockedNoticeHidden = false;
            entries = [];
            write();
            refreshDue();
            renderAll();
            say('The alarms list is now empty and stored.');
            focusIn(sheet, '.alarms-add');
        }

        // --- the editor ---
        function edit(id) {
            if (!sheet || !loaded || blocked) return;
            var a = id === 'new' ? null : find(id);
            if (id !== 'new' && !a) return;
            editing = id;
            var slot = sheet.querySelector('.alarms-editor-slot');
            var dayBoxes = WEEK_ORDER.map(function (d) {
                var boxId = 'alarm-day-' + d;
                return h('span', { class: 'alarm-day' }, [
                    h('input', { type: 'checkbox', id: boxId, value: String(d), 'aria-label': WEEKDAYS[d],
                        checked: !!a && a.days.indexOf(d) >= 0 }),
                    h('label', { for: boxId, text: WD[d] }),
                ]);
            });
            var form = h('form', { class: 'alarm-editor', 'aria-labelledby': 'alarm-editor-title', novalidate: true }, [
                h('h3', { id: 'alarm-editor-title', text: a ? 'Edit alarm' : 'New alarm' }),
                h('div', { class: 'alarm-field' }, [
                    h('label', { for: 'alarm-time', text: 'Time' }),
                    h('input', { id: 'alarm-time', type: 'text', inputmode: 'numeric', autocomplete: 'off', spellcheck: 'false',
                        placeholder: '07:30', 'aria-describedby': 'alarm-time-error', value: a ? a.time : '' }),
                    h('span', { id: 'alarm-time-error', class: 'alarm-error' }),
                ]),
                h('div', { class: 'alarm-field' }, [
                    h('label', { for: 'alarm-label', text: 'Label' }),
                    h('input', { id: 'alarm-label', type: 'text', autocomplete: 'off', value: a ? a.label : '' }),
                ]),
                h('fieldset', { class: 'alarm-days' }, [
                    h('legend', { text: 'Repeat on (none: once)' }),
                    h('div', { class: 'alarm-day-row' }, dayBoxes),
                ]),
                h('div', { class: 'alarm-field' }, [
                    h('label', { for: 'alarm-snooze', text: 'Snooze minutes' }),
                    h('input', { id: 'alarm-snooze', type: 'number', min: '1', max: '30', step: '1',
                        'aria-describedby': 'alarm-snooze-error', value: String(a ? a.snooze : Store.DEFAULT_SNOOZE) }),
                    h('span', { id: 'alarm-snooze-error', class: 'alarm-error' }),
                ]),
                h('div', { class: 'alarm-editor-buttons' }, [
                    h('button', { type: 'submit', text: 'Save' }),
                    h('button', { type: 'button', on: { click: cancelEditor }, text: 'Cancel' }),
                ]),
            ]);
            form.addEventListener('submit', function (ev) {
                ev.preventDefault();
                saveEditor(form);
            });
            slot.replaceChildren(form);
            sheet.querySelector('.alarms-actions').hidden = true;
            form.querySelector('#alarm-time').focus();
        }

        function closeEditor() {
            if (!sheet) return;
            editing = null;
            sheet.querySelector('.alarms-editor-slot').replaceChildren();
            sheet.querySelector('.alarms-actions').hidden = false;
        }

        function cancelEditor() {
            var id = editing;
            closeEditor();
            say('');
            focusIn(sheet, id && id !== 'new' ? '[data-key="edit:' + id + '"]' : '.alarms-add');
        }

        function saveEditor(form) {
            var q = function (s) { return form.querySelector(s); };
            var days = Array.prototype.map.call(form.querySelectorAll('.alarm-day input:checked'), function (i) {
                return Number(i.value);
            });
            var draft = Store.validateDraft({
                time: q('#alarm-time').value, label: q('#alarm-label').value, days: days, snooze: q('#alarm-snooze').value,
            });
            ['time', 'snooze'].forEach(function (f) {
                var input = q('#alarm-' + f);
                var error = draft.ok ? '' : draft.errors[f] || '';
                q('#alarm-' + f + '-error').textContent = error;
                if (error) input.setAttribute('aria-invalid', 'true');
                else input.removeAttribute('aria-invalid');
            });
            if (!draft.ok) {
                q(draft.errors.time ? '#alarm-time' : '#alarm-snooze').focus();
                return;
            }
            var v = draft.value;
            var now = clock();
            var next;
            var id;
            if (editing === 'new') {
                var made = Store.makeAlarm(v, entries, now);
                id = made.id;
                next = entries.concat([made]);
            } else {
                var a = find(editing);
                if (!a) return;
                id = a.id;
                var moved = a.time !== v.time || a.days.join() !== v.days.join();
                var changes = { time: v.time, label: v.label, days: v.days, snooze: v.snooze, enabled: true };
                if (moved || !a.enabled) {
                    changes.handled = Math.floor(now);
                    changes.skipNext = null;
                    changes.snoozeUntil = null;
                }
                next = replaceAlarm(a.id, changes);
            }
            if (!commit(next)) {
                q('#alarm-label').focus();
                return;
            }
            closeEditor();
            say('Saved ' + nameOf(find(id)) + '.');
            focusIn(sheet, '[data-key="edit:' + id + '"]');
        }

        function trapTab(ev, container) {
            var items = Array.prototype.filter.call(container.querySelectorAll('button, input, textarea, select'),
                function (e) { return !e.disabled && e.offsetParent !== null; });
            if (!items.length) return;
            var first = items[0];
            var last = items[items.length - 1];
            var inside = container.contains(doc.activeElement);
            if (ev.shiftKey && (doc.activeElement === first || !inside)) {
                last.focus();
                ev.preventDefault();
            } else if (!ev.shiftKey && (doc.activeElement === last || !inside)) {
                first.focus();
                ev.preventDefault();
            }
        }

        function handleKey(ev) {
            var plain = !ev.ctrlKey && !ev.altKey && !ev.metaKey;
            if (ringing.length) {
                var k = ev.key;
                if (plain && (k === 's' || k === 'S' || k === ' ' || k === 'Spacebar' || k === 'Enter')) {
                    ev.preventDefault();
                    // A key held down since before the ring must not answer it.
                    if (ev.repeat) return true;
                    if (k === 'Enter') dismissAll();
                    else snoozeAll();
                    return true;
                }
                if (k === 'Tab' && ringView) {
                    trapTab(ev, ringView);
                    return true;
                }
                return false;
            }
            if (!sheet) return false;
            if (ev.key === 'Escape' && plain) {
                ev.preventDefault();
                if (editing) cancelEditor();
                else close();
                return true;
            }
            if (ev.key === 'Tab' && plain) {
                trapTab(ev, sheet);
                return true;
            }
            return false;
        }

        // --- loading ---
        function receive(listText) {
            var text = listText;
            if (listText === null || listText === undefined) {
                local = true;
                text = readLocal();
                if (text === null) text = '[]';
            } else {
                local = false;
                text = String(listText);
            }
            var now = clock();
            var parsed = Store.parse(text, now);
            loaded = true;
            blockedNoticeHidden = false;
            if (parsed.ok) {
                blocked = null;
                entries = parsed.entries;
            } else if (parsed.reason === 'empty') {
                // A blank value holds nothing to keep: the same as no list.
                blocked = null;
                entries = [];
            } else {
                blocked = { text: text, reason: parsed.reason };
                entries = [];
            }
            lastTick = null;
            refreshDue();
            renderAll();
            tick(now);
        }

        doc.addEventListener('pointerdown', onUserInput, true);
        doc.addEventListener('keydown', onUserInput, true);
        win.tavrinAudioState = function () {
            return audio.ctx ? audio.ctx.state : 'none';
        };

        return {
            receive: receive,
            open: open,
            close: close,
            isOpen: function () { return !!sheet; },
            isRinging: function () { return ringing.length > 0; },
            tick: tick,
            handleKey: handleKey,
            audioState: win.tavrinAudioState,
        };
    }

    return { create: create };
})();
