"""The one reader of tavrin.ini for the tests, and alarms lists in the clock page's stored form."""

import configparser
import json

from .waiting import wait_for


def parse_settings(data):
    """Parses tavrin.ini in the library's INI form; raises on duplicate groups or entries."""
    parser = configparser.ConfigParser(interpolation=None, strict=True, delimiters=("=",),
                                       comment_prefixes=("#", ";"), empty_lines_in_values=False)
    parser.optionxform = str
    parser.read_string(data.decode("utf-8"))
    return parser


def unescape(value):
    # The library escapes backslashes and control characters in the values it writes.
    out, i = [], 0
    while i < len(value):
        c = value[i]
        if c == "\\" and i + 1 < len(value):
            nxt = value[i + 1]
            out.append({"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}.get(nxt, nxt))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_settings(program):
    """The program's tavrin.ini parsed in the library's INI form, or None when there is no file."""
    try:
        return parse_settings(program.read_ini())
    except FileNotFoundError:
        return None


def stored(program, group, key):
    """The value of one entry as the program will read it back, or None."""
    parser = read_settings(program)
    if parser is None or not parser.has_option(group, key):
        return None
    return unescape(parser.get(group, key))


def stored_alarms(program):
    text = stored(program, "alarms", "list")
    return None if text is None else json.loads(text)


def stored_zone(program):
    """The "timezone" entry of the [clock] group, or None."""
    return stored(program, "clock", "timezone")


def alarm_item(hhmm, handled_ms):
    """One switched-on one-time alarm in the page's stored form (version 1); occurrences up to
    `handled_ms` count as done."""
    return {"v": 1, "id": "a1", "time": hhmm, "label": "End to end", "days": [], "enabled": True,
            "snooze": 10, "skipNext": None, "snoozeUntil": None, "handled": int(handled_ms), "missed": None}


def ini_with_alarms(items):
    return "[alarms]\nlist=" + json.dumps(items, separators=(",", ":"), ensure_ascii=False) + "\n"


def wait_stored_zone(program, zone, timeout=20):
    wait_for(lambda: stored_zone(program) == zone, timeout, f"tavrin.ini to hold the time zone {zone!r}")
