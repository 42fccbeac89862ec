#!/usr/bin/env python3
"""Decodes the data blobs (CLDATA) of a database's campaign log.

Reads the rows through Firebird's isql (embedded, no server), which prints
each blob as hex, and decodes every blob by its event code with the struct
module alone. Prints one line per row, in row order:

  <code> setup fw=.. prog=.. serial=<hex> sse=.. space=.. deemph=.. ifbw=.. mono=..
  <code> snapshot freq=.. v=<12 meters> stereo=.. utc=<hex> lat=<hex> lon=<hex>
         alt=.. fix=.. speed=.. hacc=.. rds=<PI,PTY,TA,TP,MS,DI0-3,RTF>
         ps=<utf8 hex> rta=<utf8 hex> rtb=<utf8 hex> afs=<code:region,...>
  <code> bandscan scan=<x:y,...> smooth=<x:y,...> fast=..
  <code> freqs <freq:pi:rf,...>
  <code> none <size>

(the snapshot line is one line). Exits with 1 and a message on a blob that
does not fit its layout.

Usage: campaign_blob.py <database.fdb> [isql]
       campaign_blob.py --isql-output <file>   (text isql printed before)
"""
import struct
import subprocess
import sys

FPART = struct.Struct("<i4x12di40s9s9s9sxdi4xdd5i4ii")
SETUP = struct.Struct("<iIQ15siibbb")
SNAPSHOT_CODES = {1, 5, 6, 7, 8, 9, 10, 100, 101, 102, 103}
QUERY = ("SET LIST ON;\n"
         "SELECT CLID, CAST(CLDATA AS VARCHAR(32000) CHARACTER SET OCTETS) AS B "
         "FROM CAMPAIGNLOG ORDER BY ID;\n")


class Malformed(Exception):
    pass


def take(buf, pos, n, what):
    if n < 0 or pos + n > len(buf):
        raise Malformed("%s: %d bytes at offset %d, %d remain" % (what, n, pos, len(buf) - pos))
    return buf[pos:pos + n], pos + n


def int32(buf, pos, what):
    raw, pos = take(buf, pos, 4, what)
    return struct.unpack("<i", raw)[0], pos


def text(buf, pos, what):
    n, pos = int32(buf, pos, what)
    if n % 2:
        raise Malformed("%s: odd byte length %d" % (what, n))
    raw, pos = take(buf, pos, n, what)
    return raw.decode("utf-16-le", errors="replace").encode("utf-8").hex(), pos


def points(buf, pos, what):
    n, pos = int32(buf, pos, what)
    raw, pos = take(buf, pos, n * 16, what)
    pts = [struct.unpack_from("<dd", raw, 16 * i) for i in range(n)]
    return ",".join("%.3f:%.3f" % p for p in pts), pos


def decode(code, blob):
    if code == -1:
        if len(blob) != SETUP.size:
            raise Malformed("set-up of %d bytes" % len(blob))
        ver, fw, prog, serial, sse, space, deemph, ifbw, mono = SETUP.unpack(blob)
        if ver != 1:
            raise Malformed("set-up version %d" % ver)
        return "setup fw=%d prog=%d serial=%s sse=%d space=%d deemph=%d ifbw=%d mono=%d" % (
            fw, prog, serial.hex(), sse, space, deemph, ifbw, mono)
    if code in SNAPSHOT_CODES:
        raw, pos = take(blob, 0, FPART.size, "snapshot")
        f = FPART.unpack(raw)
        freq, meters, stereo = f[0], f[1:13], f[13]
        utc, lat, lon = f[15], f[16], f[17]
        alt, fix, speed, hacc = f[18], f[19], f[20], f[21]
        rds = f[22:32]
        ps, pos = text(blob, pos, "PS")
        rta, pos = text(blob, pos, "RT A")
        rtb, pos = text(blob, pos, "RT B")
        n, pos = int32(blob, pos, "AF count")
        raw, pos = take(blob, pos, 2 * n, "AF list")
        afs = ",".join("%02x:%d" % (raw[2 * i], raw[2 * i + 1]) for i in range(n))
        if pos != len(blob):
            raise Malformed("%d bytes left over" % (len(blob) - pos))
        return ("snapshot freq=%d v=%s stereo=%d utc=%s lat=%s lon=%s alt=%.6f fix=%d speed=%.6f hacc=%.6f "
                "rds=%s ps=%s rta=%s rtb=%s afs=%s") % (
            freq, ",".join("%.6f" % v for v in meters), stereo, utc.hex(), lat.hex(), lon.hex(), alt, fix,
            speed, hacc, ",".join(str(v) for v in rds), ps, rta, rtb, afs)
    if code == 2:
        scan, pos = points(blob, 0, "band scan")
        smooth, pos = points(blob, pos, "smoothed band scan")
        fast, pos = int32(blob, pos, "band-scan speed")
        if pos != len(blob):
            raise Malformed("%d bytes left over" % (len(blob) - pos))
        return "bandscan scan=%s smooth=%s fast=%d" % (scan, smooth, fast)
    if code in (3, 4):
        if len(blob) % 16:
            raise Malformed("frequency list of %d bytes" % len(blob))
        items = [struct.unpack_from("<iid", blob, 16 * i) for i in range(len(blob) // 16)]
        return "freqs " + ",".join("%d:%d:%.6f" % it for it in items)
    return "none %d" % len(blob)


def rows(isql_text):
    """(code, bytes) per row of isql's list output."""
    code = None
    for line in isql_text.splitlines():
        parts = line.split(None, 1)
        if not parts:
            continue
        if parts[0] == "CLID":
            code = int(parts[1])
        elif parts[0] == "B" and code is not None:
            value = parts[1].strip() if len(parts) > 1 else ""
            yield code, b"" if value == "<null>" else bytes.fromhex(value)
            code = None


def main(argv):
    if len(argv) == 3 and argv[1] == "--isql-output":
        with open(argv[2], encoding="utf-8") as f:
            out = f.read()
    elif len(argv) in (2, 3):
        isql = argv[2] if len(argv) == 3 else "isql-fb"
        run = subprocess.run([isql, "-user", "SYSDBA", "-q", argv[1]], input=QUERY, capture_output=True,
                             text=True, check=False)
        if run.returncode != 0:
            sys.stderr.write(run.stdout + run.stderr)
            return 2
        out = run.stdout
    else:
        sys.stderr.write(__doc__)
        return 2
    try:
        for code, blob in rows(out):
            print("%d %s" % (code, decode(code, blob)))
    except Malformed as e:
        sys.stderr.write("malformed blob: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
