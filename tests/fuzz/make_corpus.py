#!/usr/bin/env python3
"""Writes the hand-made part of the fuzz corpora (tests/fuzz/corpus/*/hand-*).

3DS files for the reader: well-formed small meshes and one fault each of
the kinds a file can have (short data, lengths that lie, lengths that wrap a
32-bit position, lists longer than their chunk, indices past the vertex list,
meshes past the store's capacities, NaN and infinite coordinates). Key
sequences for the frame target and triangles for the filler target.
Run it again after changing it; the files are committed.
"""
import math
import os
import struct
import sys

ROOT = os.path.dirname(os.path.abspath(__file__))

MAIN, EDITOR, OBJECT, MESH, VERTS, FACES = 0x4D4D, 0x3D3D, 0x4000, 0x4100, 0x4110, 0x4120
SMOOTH, AXES, LIGHT, VERSION, KEYFRAMER = 0x4150, 0x4160, 0x4600, 0x0002, 0xB000
MAX_VERTICES, MAX_FACES = 8333, 8333


def chunk(cid, payload=b"", children=(), length=None):
    body = payload + b"".join(children)
    n = 6 + len(body) if length is None else length
    return struct.pack("<HI", cid, n & 0xFFFFFFFF) + body


def verts(points, count=None):
    n = len(points) if count is None else count
    return chunk(VERTS, struct.pack("<H", n & 0xFFFF) + b"".join(struct.pack("<3f", *p) for p in points))


def verts_raw(words, count):
    return chunk(VERTS, struct.pack("<H", count) + b"".join(struct.pack("<3I", *w) for w in words))


def faces(tris, count=None, children=()):
    n = len(tris) if count is None else count
    data = struct.pack("<H", n & 0xFFFF) + b"".join(struct.pack("<4H", a, b, c, 0) for a, b, c in tris)
    return chunk(FACES, data, children)


def obj(name, *children):
    return chunk(OBJECT, name + b"\0", children)


def mesh(*children):
    return chunk(MESH, b"", children)


def file3ds(*objects, extra=()):
    editor = chunk(EDITOR, b"", (chunk(0x3D3E, struct.pack("<I", 3)),) + tuple(objects))
    return chunk(MAIN, b"", (chunk(VERSION, struct.pack("<I", 3)), editor) + tuple(extra))


TETRA = [(0, 0, 0), (10, 0, 0), (0, 10, 0), (0, 0, 10)]
TETRA_FACES = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]


def grid(n, size=40.0):
    pts = [(size * (i / (n - 1) - 0.5), size * (j / (n - 1) - 0.5), 5.0 * math.sin(i + j))
           for j in range(n) for i in range(n)]
    tris = []
    for j in range(n - 1):
        for i in range(n - 1):
            a = j * n + i
            tris += [(a, a + 1, a + n + 1), (a, a + n + 1, a + n)]
    return pts, tris


def reader_corpus():
    t = {}
    tetra = obj(b"tetra", mesh(verts(TETRA), faces(TETRA_FACES)))
    t["tetra"] = file3ds(tetra)
    t["tetra-smoothing-keyframer"] = file3ds(
        obj(b"tetra", mesh(verts(TETRA), chunk(AXES, b"\0" * 48),
                           faces(TETRA_FACES, children=(chunk(SMOOTH, b"\1\0\0\0" * 4),)))),
        extra=(chunk(KEYFRAMER, b"\0" * 20),))
    t["two-objects"] = file3ds(tetra, obj(b"second", mesh(verts(TETRA[:3]), faces([(0, 1, 2)]))))
    t["light-then-mesh"] = file3ds(obj(b"lamp", chunk(LIGHT, struct.pack("<3f", 1, 2, 3))), tetra)
    t["empty-mesh-object"] = file3ds(obj(b"bone", mesh()), tetra)
    t["faces-before-verts"] = file3ds(obj(b"x", mesh(faces(TETRA_FACES), verts(TETRA))))
    t["verts-without-faces"] = file3ds(obj(b"x", mesh(verts(TETRA))))
    t["no-editor"] = chunk(MAIN, b"", (chunk(VERSION, struct.pack("<I", 3)),))
    t["no-objects"] = chunk(MAIN, b"", (chunk(EDITOR, b"", (chunk(0x0100, struct.pack("<f", 1)),)),))
    pts, tris = grid(12)
    t["grid"] = file3ds(obj(b"grid", mesh(verts(pts), faces(tris))))
    t["degenerate-faces"] = file3ds(obj(b"d", mesh(verts(TETRA), faces([(0, 0, 0), (1, 1, 2), (0, 1, 1)]))))
    inf, nan = 0x7F800000, 0x7FC00000
    t["nan-inf-vertices"] = file3ds(obj(b"n", mesh(
        verts_raw([(nan, 0, 0), (inf, 0xFF800000, 0), (0x7F7FFFFF, 0xFF7FFFFF, 1), (1, 0x80000000, nan)], 4),
        faces(TETRA_FACES))))
    t["huge-coordinates"] = file3ds(obj(b"h", mesh(verts([(1e30, 0, 0), (0, -1e30, 0), (0, 0, 3e38), (5e4, 5e4, 5e4)]),
                                                 faces(TETRA_FACES))))

    # Faults of the container.
    t["empty"] = b""
    t["five-bytes"] = b"MM\x06\x00\x00"
    t["main-header-only"] = chunk(MAIN)
    t["main-length-zero"] = chunk(MAIN, b"", (chunk(EDITOR),), length=0)
    t["main-length-five"] = chunk(MAIN, b"", (chunk(EDITOR),), length=5)
    t["main-longer-than-file"] = chunk(MAIN, b"", (chunk(EDITOR, b"", (tetra,)),), length=100000)
    t["not-3ds"] = struct.pack("<HI", 0x3D3D, 6) + tetra
    good = t["tetra"]
    t["truncated-half"] = good[: len(good) // 2]
    t["truncated-in-faces"] = good[:-5]
    t["trailing-bytes"] = good + b"\xff" * 40
    # Lengths that take a 32-bit position past 2^32 and back to the start.
    for name, n in [("wrap-editor", 0xFFFFFFFF), ("wrap-minus-six", 0xFFFFFFFA), ("wrap-to-main", 0x100000000 - 6)]:
        t[name] = chunk(MAIN, b"", (chunk(VERSION, b"\0" * 4, length=n), chunk(EDITOR, b"", (tetra,))))
    t["child-longer-than-parent"] = chunk(MAIN, b"", (chunk(EDITOR, b"", (chunk(OBJECT, b"a\0", length=5000),)),))
    t["child-length-zero"] = chunk(MAIN, b"", (chunk(EDITOR, b"", (chunk(0x1234, length=0), tetra)),))
    t["child-length-three"] = chunk(MAIN, b"", (chunk(EDITOR, b"", (chunk(0x1234, length=3), tetra)),))
    t["name-unterminated"] = file3ds(chunk(OBJECT, b"abcdef"))
    t["name-runs-into-mesh"] = file3ds(chunk(OBJECT, b"abc" + mesh(verts(TETRA), faces(TETRA_FACES))))
    t["vertex-count-lies"] = file3ds(obj(b"v", mesh(verts(TETRA, count=60000), faces(TETRA_FACES))))
    t["face-count-lies"] = file3ds(obj(b"f", mesh(verts(TETRA), faces(TETRA_FACES, count=999))))
    t["face-index-past-list"] = file3ds(obj(b"i", mesh(verts(TETRA), faces([(0, 1, 4)]))))
    t["face-index-ffff"] = file3ds(obj(b"i", mesh(verts(TETRA), faces([(0xFFFF, 0xFFFF, 1)]))))
    t["second-object-index-past-own-list"] = file3ds(tetra, obj(b"s", mesh(verts(TETRA[:3]), faces([(0, 1, 3)]))))
    t["vertex-list-chunk-short"] = file3ds(obj(b"s", mesh(chunk(VERTS, b"\x02"), faces(TETRA_FACES))))
    deep = tetra
    for _ in range(40):
        deep = chunk(0x7777, b"", (deep,))
    t["deep-nesting"] = file3ds(deep, tetra)
    t["many-small-chunks"] = file3ds(*([chunk(0x0001)] * 300 + [tetra]))

    # Capacities: one vertex past them by two objects together, one face past them in one list.
    half = obj(b"c", mesh(verts([(i, 0, 0) for i in range(MAX_VERTICES // 2 + 1)]), faces([(0, 1, 2)])))
    t["vertices-past-capacity-joint"] = file3ds(half, half)
    t["faces-past-capacity"] = file3ds(obj(b"c", mesh(verts(TETRA), faces([TETRA_FACES[i % 4] for i in range(MAX_FACES + 1)]))))
    return t


def frame_corpus():
    t = {}
    t["nothing"] = bytes([0])
    t["every-mode"] = bytes([17] + [0] * 8)
    t["tab-each-mode"] = bytes([3] + [1, 0x34, 0x12, 0] * 8)
    t["zoom-to-infinity"] = bytes([0, 4, 130, 0xC0, 0, 0xC0, 0, 0xC0])
    t["zoom-to-zero"] = bytes([200, 5, 130, 0xC0, 0, 0xC0, 0, 0xC0])
    t["zoom-in-out"] = bytes([9, 2, 3, 3, 2, 2, 2, 2, 0])
    t["unknown-keys"] = bytes([1, 6, 0x25, 0, 6, 0x41, 0, 6, 0xFF, 0xFF, 6, 0x1B, 0, 0])
    t["other-messages"] = bytes([2, 7, 0x02, 0, 0, 0, 7, 0x05, 0x01, 0x20, 0, 7, 0x00, 0x01, 0x6B, 0])
    t["frames-between-keys"] = bytes([255, 0xC0, 0xC2, 0xC2, 0xC0, 0xC1, 0, 1])
    return t


def filler_record(kind, vs, attrs):
    data = bytes([kind]) + b"".join(struct.pack("<3h", *v) for v in vs)
    data += b"".join(struct.pack("<5h", *a) for a in attrs)
    assert len(data) == 49
    return data


def filler_corpus():
    t = {}
    ordinary = [(100, 50, 10), (300, 400, 20), (600, 120, 30)]
    attrs = [(128, 200, 100, 200, 50), (384, 300, 400, 300, 250), (200, 250, 255, 0, 128)]
    for kind in range(8):
        t["ordinary-%d" % kind] = filler_record(kind, ordinary, attrs)
    t["spot-stripe"] = filler_record(6 | 8, ordinary, attrs)
    extreme = [(-32768, -32768, -32768), (32767, 32767, 32767), (-32768, 32767, 0)]
    wild = [(-32768, 32767, -32768, 32767, -1), (32767, -32768, 32767, -32768, 0), (0, -1, 1, -2, 2)]
    for kind in range(8):
        t["extreme-%d" % kind] = filler_record(kind, extreme, wild)
    t["sliver"] = filler_record(1, [(0, -5, 0), (799, 460, 0), (800, 449, 0)], attrs)
    t["left-clip"] = b"".join(filler_record(k, [(-3000, 10, 5), (400, 200, 5), (-10, 440, 5)], attrs) for k in range(7))
    return t


def write(name, files):
    out = os.path.join(ROOT, "corpus", name)
    os.makedirs(out, exist_ok=True)
    for key, data in files.items():
        with open(os.path.join(out, "hand-" + key), "wb") as f:
            f.write(data)


def main():
    reader = reader_corpus()
    write("fuzz-mesh-reader", reader)
    write("fuzz-mesh-frame", {k: v for k, v in reader.items() if len(v) < 20000})
    write("fuzz-frame", frame_corpus())
    write("fuzz-fillers", filler_corpus())
    write("fuzz-fillers-baseline", filler_corpus())
    write("fuzz-filler-forms", filler_corpus())
    return 0


if __name__ == "__main__":
    sys.exit(main())
