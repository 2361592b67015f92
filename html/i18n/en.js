// The clock page's texts in English: the reference catalogue every other language follows.
// Times, dates, weekdays, month names, lists and units come from Intl, never from here.
(function (T) {
  'use strict';
  T.i18n.add('en', {
    // The key help: the group of the views beside the clock, and key caps that have names.
    'help.group.views': 'Views beside the clock',
    'help.key.space': 'Space',
    'help.key.delete': 'Delete',

    // The next alarm on the face; the alarm list's switch, undo and notices. {time} is a time as the clock writes it, {duration} hours and minutes from Intl.
    'face.nextAlarm': 'Alarm {time}',
    'face.snoozedUntil': 'Snoozed until {time}',
    'alarms.switchNamed': 'Alarm {name}',
    'alarms.cancelSnooze': 'Cancel snooze',
    'alarms.cancelSnoozeNamed': 'Cancel snooze of {name}',
    'alarms.undo': 'Undo',
    'alarms.deleted': 'Alarm {time} deleted.',
    'alarms.savedIn': 'Alarm set for {time}, {duration} from now.',
    'alarms.savedAt': 'Alarm set for {time}.',

    // Night dimming to the minute, at a brightness shown in a preview. {example} is a time as the clock writes it.
    'dimming.level': 'Brightness',
    'dimming.preview': 'Preview',
    'dimming.badTime': 'Enter a time such as {example}.',

    // Toggles say what a click does; the key help lists every key of the window and the page.
    'controls.to12': 'Use the 12-hour clock',
    'controls.to24': 'Use the 24-hour clock',
    'controls.toAnalog': 'Show the analog face',
    'controls.toDigital': 'Show the digital face',
    'controls.dimOnTitle': 'Night dimming is on: change it',
    'controls.dimOffTitle': 'Set up night dimming',
    'controls.leaveFullScreen': 'Leave full screen',
    'controls.leaveFullScreenTitle': 'Leave full screen (F11)',
    'controls.help': 'Keys',
    'controls.helpTitle': 'Keys and shortcuts (?)',
    'help.note':
      'A dialog closes with its Close button, with the key that opened it, or with Esc. In full screen, Esc leaves full screen first; the dialog stays open.',
    'help.group.window': 'The window',
    'help.group.dialogs': 'The clock and its dialogs',
    'help.group.ringing': 'While an alarm rings',
    'help.key.f11': 'F11',
    'help.key.esc': 'Esc',
    'help.key.f5': 'F5',
    'help.key.ctrlA': 'Ctrl+A',
    'help.key.ctrlT': 'Ctrl+T',
    'help.key.ctrlC': 'Ctrl+C',
    'help.key.dblclick': 'Double-click',
    'help.key.tab': 'Tab / Shift+Tab',
    'help.key.enterClose': 'Enter on Close',
    'help.key.list': '↑ / ↓ / Page Up / Page Down',
    'help.key.snooze': 'S / Space',
    'help.key.enter': 'Enter',
    'help.do.fullScreen': 'Full screen on or off',
    'help.do.esc': 'Leave full screen; in a window, close the open dialog',
    'help.do.reload': 'Reload the clock',
    'help.do.alarms': 'Open or close the alarms (not while typing in a field)',
    'help.do.zone': 'Open or close the time zone picker (not while typing in a field)',
    'help.do.tab': 'Move between controls; an open dialog keeps the focus',
    'help.do.close': 'Close the dialog',
    'help.do.list': 'Move through the time zones; Enter chooses one',
    'help.do.snooze': 'Snooze',
    'help.do.dismiss': 'Dismiss',

    // The row of buttons at the bottom.
    'controls.label': 'Clock controls',
    'controls.hour24': '24-hour clock',
    'controls.analog': 'Analog face',
    'controls.zone': 'Time zone',
    'controls.zoneTitle': 'Time zone (Ctrl+T)',
    'controls.dim': 'Night dimming',
    'controls.alarms': 'Alarms',
    'controls.alarmsTitle': 'Alarms (Ctrl+A)',
    'controls.fullScreen': 'Full screen',
    'controls.fullScreenTitle': 'Full screen (F11)',
    'controls.language': 'Language',

    // The face. {time} is the time as Intl writes it.
    'face.analog': 'Analog clock',
    'face.analogTime': 'Analog clock, {time}',

    // The second zone's panel. Offsets and day marks are Intl units ("+5 hr 30 min", "+1 day").
    'zone.panelLabel': 'Second time zone',
    'zone.sameTime': 'same time',

    // The time zone picker.
    'picker.title': 'Time zone',
    'picker.search': 'Find a time zone',
    'picker.placeholder': 'City or region',
    'picker.list': 'Time zones',
    'picker.empty': 'No zone matches.',
    'picker.clear': 'No second zone',
    'picker.close': 'Close',

    // Night dimming settings.
    'dimming.title': 'Night dimming',
    'dimming.on': 'Dim the clock at night',
    'dimming.from': 'From',
    'dimming.until': 'Until',
    'dimming.close': 'Close',

    // The language choice. Each language is listed under its own name.
    'language.title': 'Language',
    'language.label': 'Language of the clock',
    'language.system': 'Same as the system',
    'language.close': 'Close',

    // The alarms view. {name} is an alarm's time and label, {when} a day and time from Intl.
    'alarms.title': 'Alarms',
    'alarms.close': 'Close',
    'alarms.add': 'Add alarm',
    'alarms.list': 'Alarms list',
    'alarms.empty': 'No alarms yet.',
    'alarms.waiting': 'Waiting for the stored alarms…',
    'alarms.untitled': 'Alarm',
    'alarms.edit': 'Edit',
    'alarms.editNamed': 'Edit {name}',
    'alarms.skip': 'Skip next',
    'alarms.skipNamed': 'Skip next {name}',
    'alarms.unskip': 'Do not skip',
    'alarms.unskipNamed': 'Do not skip {name}',
    'alarms.delete': 'Delete',
    'alarms.deleteNamed': 'Delete {name}',
    'alarms.emptied': 'The alarms list is now empty and stored.',
    // Repeats: the days themselves are an Intl list of Intl weekday names.
    'alarms.repeat.once': 'Once',
    'alarms.repeat.daily': 'Every day',
    'alarms.repeat.weekdays': 'Weekdays',
    'alarms.repeat.weekends': 'Weekends',
    'alarms.repeatSnooze': { one: '{repeat} · snooze {count} min', other: '{repeat} · snooze {count} min' },
    'alarms.status.next': 'Next: {when}',
    'alarms.status.snoozed': 'Snoozed until {when}',
    'alarms.status.off': 'Off',
    'alarms.status.notDue': 'Not due',
    'alarms.status.skipping': 'Skipping {when}. {status}',
    'alarms.missedAt': 'Missed {when}',
    // Entries kept as they were stored.
    'alarms.kept.newer': 'An alarm from a newer version of Tavrin, kept unchanged',
    'alarms.kept.newerId': 'An alarm from a newer version of Tavrin ({id}), kept unchanged',
    'alarms.kept.unreadable': 'An entry this page cannot read, kept unchanged',
    'alarms.kept.delete': 'Delete the entry that cannot be read',
    // A stored list that cannot be read.
    'alarms.blocked.notJson':
      'The stored alarms list is not a list this page can read (it is not valid JSON). It is kept unchanged and no alarm rings until you replace it. Copy it first if you need it.',
    'alarms.blocked.notArray':
      'The stored alarms list is not a list this page can read (it is not a JSON array). It is kept unchanged and no alarm rings until you replace it. Copy it first if you need it.',
    'alarms.blocked.raw': 'Stored alarms list',
    'alarms.blocked.replace': 'Replace with an empty list',

    // The alarm editor. The time field's example and the weekday boxes come from Intl.
    'editor.newTitle': 'New alarm',
    'editor.editTitle': 'Edit alarm',
    'editor.time': 'Time',
    'editor.label': 'Label',
    'editor.repeat': 'Repeat on (none: once)',
    'editor.snooze': 'Snooze minutes',
    'editor.save': 'Save',
    'editor.cancel': 'Cancel',

    // The ringing view.
    'ring.alarms': 'Alarms',
    'ring.count': { one: '{count} alarm', other: '{count} alarms' },
    'ring.setFor': 'set for {time}',
    'ring.snoozed': 'snoozed',
    'ring.late': { one: '{count} minute late', other: '{count} minutes late' },
    'ring.snooze': 'Snooze',
    'ring.snoozeFor': { one: 'Snooze {count} min', other: 'Snooze {count} min' },
    'ring.snoozeKeys': 'S or Space',
    'ring.dismiss': 'Dismiss',
    'ring.dismissKeys': 'Enter',

    // Notices over the clock (announced by screen readers).
    'notice.missed': { one: 'Missed alarm', other: 'Missed alarms' },
    'notice.missedItem': '{label} — {when}',
    'notice.ok': 'OK',
    'notice.clearMissed': 'Clear missed alarms',
    'notice.blocked': 'The stored alarms list cannot be read, so no alarm will ring. It is kept as it is.',
    'notice.openAlarms': 'Open alarms',
    'notice.later': 'Later',

    // Errors. {length} and {limit} are numbers, written the language's way.
    'errors.time': 'Enter a time such as {time24} or {time12}.',
    'errors.snooze': {
      one: 'Snooze must be {min} to {count} minute.',
      other: 'Snooze must be {min} to {count} minutes.',
    },
    'errors.tooLong':
      'The alarms list is too long to store ({length} characters, at most {limit}). Delete an alarm or shorten a label.',
    'errors.notSaved':
      'Not saved: the alarms list would need {length} characters and at most {limit} can be stored. Shorten the label or delete an alarm.',
    'errors.notKept': 'This browser does not keep the alarms; they last until the page is closed.',

    // The views beside the clock: their buttons among the controls.
    'view.timers': 'Timers',
    'view.stopwatch': 'Stopwatch',
    'view.world': 'World clocks',

    // Timers. {duration} is a length such as 5:00, {time} a time of day from Intl, {name} a timer's name.
    'timers.title': 'Timers',
    'timers.list': 'Your timers',
    'timers.new': 'New timer',
    'timers.presets': 'Quick start',
    'timers.duration': 'Duration',
    'timers.durationHint': 'Minutes, or for example 1:30 or 1h 30m',
    'timers.name': 'Name (optional)',
    'timers.start': 'Start',
    'timers.pause': 'Pause',
    'timers.resume': 'Resume',
    'timers.addMinute': '+1 min',
    'timers.reset': 'Reset',
    'timers.delete': 'Delete',
    'timers.deleteNamed': 'Delete {name}',
    'timers.stop': 'Stop',
    'timers.unnamed': '{duration} timer',
    'timers.ready': 'Ready to start',
    'timers.endsAt': 'Ends at {time}',
    'timers.paused': 'Paused',
    'timers.ringing': 'Time is up',
    'timers.endedAt': 'Ended at {time}',
    'timers.announce': '{name}: time is up.',
    'timers.storeBroken':
      'The stored timers cannot be read and are kept as they are; timers set now last until the page is closed.',
    'timers.error.empty': 'Enter a duration: minutes, or for example 1:30 or 1h 30m.',
    'timers.error.format': 'That is not a duration. Try 10, 1:30 or 1h 30m.',
    'timers.error.zero': 'A timer needs at least one second.',
    'timers.error.range': 'A timer can run for at most 99 hours 59 minutes.',
    'timers.error.full': 'The list of timers is full ({count} at most).',

    // The stopwatch. {n} is a lap's number.
    'stopwatch.title': 'Stopwatch',
    'stopwatch.start': 'Start',
    'stopwatch.stop': 'Stop',
    'stopwatch.lap': 'Lap',
    'stopwatch.reset': 'Reset',
    'stopwatch.copy': 'Copy laps',
    'stopwatch.laps': 'Laps',
    'stopwatch.lapHead': 'Lap',
    'stopwatch.splitHead': 'Lap time',
    'stopwatch.totalHead': 'Total',
    'stopwatch.lapN': 'Lap {n}',
    'stopwatch.best': 'fastest',
    'stopwatch.worst': 'slowest',
    'stopwatch.copied': 'Laps copied.',
    'stopwatch.copyFailed': 'The laps could not be copied.',
    'stopwatch.storeBroken': 'The stored stopwatch cannot be read and is kept as it is; this one is not kept.',

    // World clocks. {name} is a place.
    'world.title': 'World clocks',
    'world.empty': 'No places yet. Add one to see its time here.',
    'world.add': 'Add a place',
    'world.showRow': 'Show under the clock',
    'world.remove': 'Remove',
    'world.removeNamed': 'Remove {name}',
    'world.sameTime': 'same time',
    'world.night': 'night',
    'world.storeBroken': 'The stored places cannot be read and are kept as they are; places added now are not kept.',
    'world.error.full': 'The list of places is full ({count} at most).',
    'world.error.duplicate': 'That place is already in the list.',
    'world.error.zone': 'This system does not know that time zone.',

    // The key help, opened with "?".
    'help.title': 'Keys',
    'help.close': 'Close',
    'help.help': 'Show or hide this list',
    'help.clock': 'Back to the clock',
    'help.timers': 'Timers',
    'help.stopwatch': 'Stopwatch',
    'help.world': 'World clocks',
    'help.timerStart': 'Timers: start or pause; stopwatch: start or stop',
    'help.timerMinute': 'Timers: one more minute',
    'help.reset': 'Timers and stopwatch: reset',
    'help.timerNew': 'Timers: type a new one',
    'help.timerDelete': 'Timers: delete the one in view',
    'help.lap': 'Stopwatch: lap',
    'help.copyLaps': 'Stopwatch: copy the laps',
    'help.worldAdd': 'World clocks: add a place',
    // The sound of a ring (the alarms' and the timers').
    'tones.title': 'Sound',
    'tones.tone': 'Tone',
    'tones.volume': 'Volume',
    'tones.length': 'Rings for',
    'tones.preview': 'Play',
    'tones.rising': 'Rising',
    'tones.chime': 'Soft chime',
    'tones.beeper': 'Classic beeper',
    'tones.bell': 'Bell',
  });
})(globalThis.Tavrin || (globalThis.Tavrin = {}));
