#!/usr/bin/env python3
# edit_list.py IN OUT SEGMENT...: rewrites the video track's edit list of an
# MP4 whose moov follows its mdat (so no chunk offset moves) into the given
# segments, each "media_start_s:length_s", as a cutter that trims without
# re-encoding leaves it. The movie's and the track's durations are left as
# they were: FFmpeg's demuxer takes the length from the edits.
import struct, sys

def boxes(data, start, end):
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        yield at, size, kind
        at += size

def main():
    src, dst, segments = sys.argv[1], sys.argv[2], sys.argv[3:]
    data = bytearray(open(src, "rb").read())
    moov = next(b for b in boxes(data, 0, len(data)) if b[2] == b"moov")
    mvhd = next(b for b in boxes(data, moov[0] + 8, moov[0] + moov[1]) if b[2] == b"mvhd")
    movie_scale = struct.unpack(">I", data[mvhd[0] + 20:mvhd[0] + 24])[0]
    for trak in [b for b in boxes(data, moov[0] + 8, moov[0] + moov[1]) if b[2] == b"trak"]:
        inner = list(boxes(data, trak[0] + 8, trak[0] + trak[1]))
        mdia = next(b for b in inner if b[2] == b"mdia")
        mdia_inner = list(boxes(data, mdia[0] + 8, mdia[0] + mdia[1]))
        hdlr = next(b for b in mdia_inner if b[2] == b"hdlr")
        if data[hdlr[0] + 16:hdlr[0] + 20] != b"vide":
            continue
        mdhd = next(b for b in mdia_inner if b[2] == b"mdhd")
        media_scale = struct.unpack(">I", data[mdhd[0] + 20:mdhd[0] + 24])[0]
        old = next((b for b in inner if b[2] == b"edts"), None)
        # The encoder's own edit skips its reordering delay: the segments'
        # media times count from where it starts the picture.
        delay = 0
        if old:
            elst_at = old[0] + 8
            version = data[elst_at + 8]
            if version == 0 and struct.unpack(">I", data[elst_at + 12:elst_at + 16])[0] >= 1:
                for i in range(struct.unpack(">I", data[elst_at + 12:elst_at + 16])[0]):
                    media_time = struct.unpack(">i", data[elst_at + 20 + 12 * i:elst_at + 24 + 12 * i])[0]
                    if media_time >= 0:
                        delay = media_time
                        break
        entries = b""
        for seg in segments:
            start, length = (float(x) for x in seg.split(":"))
            entries += struct.pack(">IiI", round(length * movie_scale), delay + round(start * media_scale), 0x10000)
        elst = struct.pack(">I4sII", 16 + len(entries), b"elst", 0, len(segments)) + entries
        edts = struct.pack(">I4s", 8 + len(elst), b"edts") + elst
        if old:
            new_trak = data[trak[0]:old[0]] + edts + data[old[0] + old[1]:trak[0] + trak[1]]
        else:
            tkhd = next(b for b in inner if b[2] == b"tkhd")
            cut = tkhd[0] + tkhd[1]
            new_trak = data[trak[0]:cut] + edts + data[cut:trak[0] + trak[1]]
        struct.pack_into(">I", new_trak, 0, len(new_trak))
        grow = len(new_trak) - trak[1]
        data[trak[0]:trak[0] + trak[1]] = new_trak
        struct.pack_into(">I", data, moov[0], moov[1] + grow)
        break
    open(dst, "wb").write(data)

main()
