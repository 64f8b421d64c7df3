#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets that split their input with FuzzedDataProvider.

Each seed is laid out the way FuzzedDataProvider reads it back: strings from the front (a backslash
doubled, a backslash and another byte ending the string), integers and booleans from the back. So the
seeds hold real bodies of the protocol in real room states. Run from the fuzz directory."""

import os


class Writer:
    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order the target consumes them

    def string(self, text):
        data = text.encode('latin-1') if isinstance(text, str) else text
        self.front += data.replace(b'\\', b'\\\\') + b'\\\x01'
        return self

    def byte(self, value):
        self.back.append(value & 0xFF)
        return self

    def bool(self, value):
        return self.byte(1 if value else 0)

    def in_range(self, low, value):
        return self.byte(value - low)

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


def write(target, name, data):
    os.makedirs(os.path.join('corpus', target), exist_ok=True)
    with open(os.path.join('corpus', target, name), 'wb') as f:
        f.write(data)


def vrnetmail(name, answer, rounds):
    w = Writer().bool(answer)
    for texts in rounds:
        w.in_range(0, len(texts))
        for t in texts:
            w.string(t)
    write('vrnetmail', name, w.bytes())


vrnetmail('query', True, [['PC2\\?Cond']])
vrnetmail('answers', False, [['PC2\\!Host', 'PC2\\!Host', 'PC3\\!Ready'], ['PC2\\!Host']])
vrnetmail('envelopes', True, [['PC1\\hello', 'PC1\\', '\\abc', 'PC1\\+PC2\\x'], ['abc', 'PC2\\T\x00x']])
vrnetmail('echo', True, [['PC1\\D:2:2:255:10:20:100:80', '*\\E']])

NAME_POOL = ['PC1', 'HOST', 'A', 'B', 'pc1', '', 'C\\D']


def pick(w, name):
    if name in NAME_POOL:
        w.bool(True).byte(NAME_POOL.index(name))
    else:
        w.bool(False).string(name)


def roomrules(name, connected, role, room, guests, batches):
    w = Writer().bool(connected).in_range(1, role)
    if room == 'PC1':
        w.bool(True)
    else:
        w.bool(False)
        pick(w, room)
    if connected:
        w.in_range(0, len(guests))
        for g in guests:
            pick(w, g)
    for batch in batches:
        w.in_range(1, len(batch))
        for sender, body in batch:
            w.in_range(0, 1)  # not a raw text
            pick(w, sender)
            w.in_range(0, 3)  # the body as one string
            w.string(body)
    write('roomrules', name, w.bytes())


roomrules('host-join', True, 3, 'PC1', ['A'], [[('B', '+B'), ('B', '+B'), ('PC1', '+PC1')]])
roomrules('host-text', True, 3, 'PC1', ['A', 'B'], [[('A', 'TA\\hello\r\n'), ('A', 'X'), ('B', '')]])
roomrules('guest-host-left', True, 2, 'HOST', ['PC1', 'A'],
          [[('HOST', '-HOST'), ('HOST', 'THOST\\late\r\n')]])
roomrules('guest-draw', True, 2, 'HOST', ['PC1'],
          [[('HOST', 'D:2:2:255:10:20:100:80'), ('HOST', 'D:5'), ('HOST', 'E'), ('A', '-A')]])
roomrules('not-connected', False, 1, 'A', [], [[('A', 'TA\\hi\r\n'), ('A', '+A')]])
roomrules('host-leave', True, 3, 'PC1', ['A', 'pc1'], [[('A', '-A'), ('PC1', '-PC1'), ('B', '+B')]])

BODY_POOL = ['?Cond', '!Ready', '!Guest', '!Host', '!None', '!', '?', '?cond', '?Cond ', '!host', '']
SQ_NAMES = ['PC1', 'PC2', 'pc2', 'HOST', '']


def statusquery(name, host_mode, role, batches):
    w = Writer().bool(host_mode).in_range(-1, role)
    for batch in batches:
        w.in_range(1, len(batch))
        for sender, body in batch:
            w.in_range(0, 1)
            for text, pool in ((sender, SQ_NAMES), (body, BODY_POOL)):
                if text in pool:
                    w.bool(True).byte(pool.index(text))
                else:
                    w.bool(False).string(text)
    write('statusquery', name, w.bytes())


statusquery('query-host', True, 3, [[('PC2', '?Cond'), ('PC3', '?Cond')]])
statusquery('answers-host', True, 1, [[('PC2', '!Host'), ('PC3', '!Ready'), ('pc2', '!None'), ('PC2', '!')]])
statusquery('answers-guest', False, 1, [[('PC2', '!Guest'), ('HOST', '!Host'), ('HOST', '!Host')]])
statusquery('near-misses', True, 2, [[('PC2', '?cond'), ('PC2', '?Cond '), ('PC2', '?Condx'), ('PC2', '!host')]])
