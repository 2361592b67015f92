// The world clocks' controller: the list in the page's own storage, adding a place through the
// zone picker, and what the view and the row under the clock say. Redraws once a minute at most.
(function (T) {
  'use strict';

  var WC = T.worldClocks;
  var L = T.listStore;
  var ROW_KEY = 'tavrin.worldrow';

  // opts: doc, stage, t(key, params), locale(), hour12(), storage(), now(),
  // pick(onPlace) (opens the zone picker; onPlace({zone, name, cc}) when one is chosen),
  // onOpenChange(open).
  function create(opts) {
    var doc = opts.doc;
    var t = opts.t;
    var entries = [];
    var blocked = null;
    var open = false;
    var rowOn = false;
    var lastMinute = -1;
    var view = T.worldView.create(doc, opts.stage, t, {
      add: function () {
        opts.pick(add);
      },
      remove: function (id) {
        entries = WC.remove(entries, id);
        save();
        draw(opts.now());
        view.focus();
      },
      toggleRow: function (on) {
        rowOn = on;
        var s = storage();
        try {
          if (s) s.setItem(ROW_KEY, on ? '1' : '0');
        } catch (e) {
          /* kept for this page only */
        }
        draw(opts.now());
      },
    });

    function storage() {
      try {
        return opts.storage();
      } catch (e) {
        return null;
      }
    }

    function load() {
      var s = storage();
      var text;
      try {
        text = s ? s.getItem(WC.STORAGE_KEY) : null;
        rowOn = !!s && s.getItem(ROW_KEY) === '1';
      } catch (e) {
        text = null;
      }
      var r = L.parse(text, WC.KIND);
      entries = r.ok ? r.entries : [];
      blocked = r.ok || r.reason === 'empty' ? null : { reason: r.reason };
      view.setRowChoice(rowOn);
    }

    function save() {
      var s = storage();
      if (blocked || !s) return;
      try {
        s.setItem(WC.STORAGE_KEY, L.serialise(entries, WC.KIND));
      } catch (e) {
        /* refused: the list holds for this page */
      }
    }

    function add(place) {
      var r = WC.add(entries, place);
      if (r.ok) {
        entries = r.entries;
        save();
        view.showNotice(blocked ? t('world.storeBroken') : null);
      } else {
        view.showNotice(t('world.error.' + r.error, { count: WC.LIMIT }));
      }
      draw(opts.now());
      view.focus();
    }

    var formatters = {};
    function fmt(key, make) {
      var k = key + '|' + opts.locale() + '|' + opts.hour12();
      if (!formatters[k]) formatters[k] = make();
      return formatters[k];
    }

    function time(now, zone) {
      return fmt('t' + zone, function () {
        return new Intl.DateTimeFormat(opts.locale(), {
          hour: opts.hour12() ? 'numeric' : '2-digit',
          minute: '2-digit',
          hour12: opts.hour12(),
          timeZone: zone,
        });
      }).format(now);
    }

    // "+5 h 30 min" from Intl's units; "same time" from the catalogue.
    function offsetText(diff) {
      if (diff === 0) return t('world.sameTime');
      var abs = Math.abs(diff);
      var parts = [];
      var unit = function (value, name) {
        return fmt('u' + name, function () {
          return new Intl.NumberFormat(opts.locale(), { style: 'unit', unit: name, unitDisplay: 'short' });
        }).format(value);
      };
      if (abs >= 60) parts.push(unit(Math.floor(abs / 60), 'hour'));
      if (abs % 60) parts.push(unit(abs % 60, 'minute'));
      return (diff < 0 ? '\u2212' : '+') + parts.join(' ');
    }

    function dayText(day) {
      if (!day) return '';
      return fmt('rel', function () {
        return new Intl.RelativeTimeFormat(opts.locale(), { numeric: 'auto' });
      }).format(day, 'day');
    }

    function country(cc) {
      if (!cc) return '';
      try {
        return fmt('region', function () {
          return new Intl.DisplayNames([opts.locale() || doc.defaultView.navigator.language || 'en'], {
            type: 'region',
          });
        }).of(cc);
      } catch (e) {
        return cc;
      }
    }

    // A place without a city's name is named as the clock's own panel names it: Etc/GMT-9 is UTC+9.
    function placeName(r) {
      return r.name || T.zones.placeName(r.zone);
    }

    function isoMinute(now, zone) {
      var p = new Intl.DateTimeFormat('en-CA', {
        timeZone: zone,
        hourCycle: 'h23',
        year: 'numeric',
        month: '2-digit',
        day: '2-digit',
        hour: '2-digit',
        minute: '2-digit',
      }).formatToParts(now);
      var f = {};
      p.forEach(function (x) {
        f[x.type] = x.value;
      });
      return f.year + '-' + f.month + '-' + f.day + 'T' + f.hour + ':' + f.minute;
    }

    function draw(now) {
      var rows = WC.rows(L.live(entries), now, '');
      if (open) {
        // This computer's own time stands among the places, in its order of offset.
        var withHere = WC.rows(L.live(entries).concat([{ id: '', zone: '', name: '' }]), now, '');
        view.renderList(
          withHere.map(function (r) {
            var here = !r.zone;
            var bits = here
              ? [r.night ? t('world.night') : '']
              : [country(r.cc), offsetText(r.diff), dayText(r.day), r.night ? t('world.night') : ''];
            return {
              id: r.id,
              here: here,
              place: here ? t('world.here') : placeName(r),
              where: bits
                .filter(function (b) {
                  return b;
                })
                .join(' \u00b7 '),
              time: time(now, r.zone || undefined),
              datetime: isoMinute(now, r.zone || undefined),
              night: r.night,
            };
          }),
          L.live(entries).length >= WC.LIMIT
        );
      }
      view.renderRow(
        rowOn
          ? rows.map(function (r) {
              return {
                place: placeName(r),
                time: time(now, r.zone),
                datetime: isoMinute(now, r.zone),
                day: dayText(r.day),
              };
            })
          : []
      );
    }

    function show(on) {
      if (open === on) return;
      open = on;
      view.show(on);
      lastMinute = -1;
      draw(opts.now());
      if (opts.onOpenChange) opts.onOpenChange(on);
      if (on) {
        view.showNotice(blocked ? t('world.storeBroken') : null);
        view.focus();
      }
    }

    // After each tick of the clock: the times change once a minute.
    function tick(now) {
      var minute = Math.floor(now / 60000);
      if (minute === lastMinute || (!open && !rowOn)) return;
      lastMinute = minute;
      draw(now);
    }

    function handleKey(ev) {
      if (!open || ev.ctrlKey || ev.altKey || ev.metaKey) return false;
      if (ev.key === 'Escape') {
        ev.preventDefault();
        show(false);
        return true;
      }
      var typing = ev.target && /^(INPUT|TEXTAREA|SELECT)$/.test(ev.target.tagName);
      if (!typing && (ev.key === 'a' || ev.key === 'A' || ev.key === '+')) {
        ev.preventDefault();
        opts.pick(add);
        return true;
      }
      return false;
    }

    load();

    return T.panel.create(
      {
        win: doc.defaultView,
        key: WC.STORAGE_KEY,
        show: show,
        isOpen: function () {
          return open;
        },
        view: view,
        load: load,
        draw: draw,
        now: opts.now,
        // New words and a reload alike: the times are written anew.
        forget: function () {
          formatters = {};
          lastMinute = -1;
        },
      },
      { handleKey: handleKey, tick: tick }
    );
  }

  T.world = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));
