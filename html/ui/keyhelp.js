// Every key of the program and the page, as the help lists them: catalogue keys of the key
// names and of what they do, in groups. Pure: no DOM. Views that add keys add rows here.
(function (T) {
  'use strict';

  // [group title, [[key names, what it does], ...]], each a catalogue key.
  var GROUPS = [
    [
      'help.group.window',
      [
        ['help.key.f11', 'help.do.fullScreen'],
        ['help.key.esc', 'help.do.esc'],
        ['help.key.f5', 'help.do.reload'],
        ['help.key.ctrlA', 'help.do.alarms'],
        ['help.key.ctrlT', 'help.do.zone'],
        ['F2', 'help.do.language'],
        ['help.key.dblclick', 'help.do.fullScreen'],
      ],
    ],
    [
      'help.group.views',
      [
        ['?', 'help.help'],
        ['C', 'help.clock'],
        [':', 'help.seconds'],
        ['I', 'help.readOut'],
        ['T', 'help.timers'],
        ['S', 'help.stopwatch'],
        ['W', 'help.world'],
        ['help.key.space', 'help.timerStart'],
        ['+', 'help.timerMinute'],
        ['R', 'help.reset'],
        ['N', 'help.timerNew'],
        ['help.key.delete', 'help.timerDelete'],
        ['L', 'help.lap'],
        ['help.key.ctrlC', 'help.copyLaps'],
        ['A', 'help.worldAdd'],
      ],
    ],
    [
      'help.group.dialogs',
      [
        ['help.key.tab', 'help.do.tab'],
        ['help.key.enterClose', 'help.do.close'],
        ['help.key.list', 'help.do.list'],
      ],
    ],
    [
      'help.group.ringing',
      [
        ['help.key.snooze', 'help.do.snooze'],
        ['help.key.enter', 'help.do.dismiss'],
        ['help.key.notice', 'help.do.notice'],
      ],
    ],
  ];

  // Adds a row to a group (a new group when it is not there yet).
  function add(group, keys, does) {
    for (var i = 0; i < GROUPS.length; i++) {
      if (GROUPS[i][0] === group) {
        GROUPS[i][1].push([keys, does]);
        return;
      }
    }
    GROUPS.push([group, [[keys, does]]]);
  }

  // The groups in words: [{title, rows: [{keys: [names], does}]}]. A key is a catalogue key
  // (help.key.*, split on " / ") or a letter or sign as printed on the key.
  function groups(t) {
    return GROUPS.map(function (g) {
      return {
        title: t(g[0]),
        rows: g[1].map(function (r) {
          var keys = /^help\.key\./.test(r[0]) ? t(r[0]).split(' / ') : [r[0]];
          return { keys: keys, does: t(r[1]) };
        }),
      };
    });
  }

  T.keyHelp = { GROUPS: GROUPS, add: add, groups: groups };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));
