# Outside reader of the built-in meter definition tables: parses the raw
# container bytes (as `vvb_dump --raw` prints them) with struct at fixed
# offsets and compares every field with a CSV typed from the definition
# tables. Prints "ok <entries>" or the differences, exit code 1 on any.
import csv, struct, subprocess, sys

dump, reference = sys.argv[1], sys.argv[2]
rows = list(csv.DictReader(open(reference, encoding='utf-8', newline='')))
errors = []

def check(what, got, want):
    if got != want:
        errors.append('%s: got %r, want %r' % (what, got, want))

def text(b, off):
    s = bytes(b[off:off + 64]).decode('utf-16-le')
    return s.split('\0', 1)[0]

total = 0
for table, flag, entry_size in (('def', [], 973), ('misc', ['--misc'], 709)):
    raw = subprocess.run([dump, '--raw'] + flag, check=True, stdout=subprocess.PIPE).stdout
    want = [r for r in rows if r['table'] == table]
    (count,) = struct.unpack_from('<I', raw, 0)
    check(table + ' count', count, len(want))
    check(table + ' length', len(raw), 4 + count * (4 + entry_size))
    pos = 4
    for r in want:
        (size,) = struct.unpack_from('<I', raw, pos)
        check(table + ' size', size, entry_size)
        e = raw[pos + 4:pos + 4 + size] + bytes(973 - size)
        pos += 4 + size
        total += 1
        w = 'id %s ' % r['id']
        dbid, subpos, version, ident, color = struct.unpack_from('<iiiiI', e, 0)
        check(w + 'DBID', dbid, -1)
        check(w + 'ID', ident, int(r['id']))
        check(w + 'SubPos', subpos, int(r['subpos']))
        check(w + 'Version', version, int(r['version']))
        check(w + 'Color', color, int(r['color'], 16))
        check(w + 'Visible/Led/Sig', tuple(e[20:23]), (int(r['visible']), int(r['led']), int(r['sig'])))
        check(w + 'Name', text(e, 23), r['name'])
        check(w + 'Units', text(e, 87), r['units'])
        check(w + 'range', struct.unpack_from('<3d', e, 151), (float(r['min']), float(r['max']), float(r['step'])))
        marks = [m.split(':') for m in r['marks'].split(';')] if r['marks'] else []
        check(w + 'MarkCount', e[175], len(marks))
        vals = struct.unpack_from('<32d', e, 176)
        cols = struct.unpack_from('<32I', e, 432)
        check(w + 'marks', [(vals[i], cols[i]) for i in range(len(marks))],
              [(float(v), int(c, 16)) for v, c in marks])
        check(w + 'unused marks', set(vals[len(marks):]) | set(cols[len(marks):]) or {0}, {0})
        check(w + 'LedTheme', e[560], 0)
        fixed = struct.unpack_from('<IiiIiiiII', e, 561)
        check(w + 'LedGutColor..PeakMaxColor', fixed,
              (0, 1, 0, int(r['flags']), 1000, 1, 1, int(r['peakmin'], 16), int(r['peakmax'], 16)))
        check(w + 'reserved', bytes(e[597:973]), bytes(376))
    check('trailing bytes ' + table, len(raw) - pos, 0)

if errors:
    print('\n'.join(errors))
    sys.exit(1)
print('ok', total)
