"""The web engine's localStorage files under a home folder, read without the engine."""

import os
import sqlite3


def local_storage_files(home):
    """Every file under `home` in which WebKit may keep localStorage: the older one-file-per-origin
    form (localstorage/file__0.localstorage) and the newer storage/.../LocalStorage/ form."""
    found = []
    for folder, _, files in os.walk(home):
        for name in files:
            if name.endswith(".localstorage") or (os.path.basename(folder) == "LocalStorage" and
                                                  name.endswith(".sqlite3")):
                found.append(os.path.join(folder, name))
    return sorted(found)


def _text(value):
    if isinstance(value, bytes):
        # WebKit stores the values as UTF-16 blobs.
        return value.decode("utf-16-le", "replace")
    return value


def local_storage_value(path, key):
    """The value of `key` in one of WebKit's localStorage files, or None (also while the engine
    holds the file locked)."""
    try:
        return _local_storage_value(path, key)
    except sqlite3.Error:
        return None


def _local_storage_value(path, key):
    con = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
    try:
        tables = [r[0] for r in con.execute("SELECT name FROM sqlite_master WHERE type='table'")]
        for table in tables:
            columns = [r[1] for r in con.execute(f'PRAGMA table_info("{table}")')]
            if "key" in columns and "value" in columns:
                for k, v in con.execute(f'SELECT key, value FROM "{table}"'):
                    if _text(k) == key:
                        return _text(v)
    finally:
        con.close()
    return None
