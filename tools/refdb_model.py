"""A model of the program's V/J identification, for checking reference databases.

It follows the program's rules exactly: the windowed, first-hit-wins motif
search over the tables in file order, the one-mismatch then exact alternative
passes, the subfamily rows, the cysteine and J-end searches, the frame test and
the translation.  Positions are 1-based as in the program; bases outside the
record never match a motif character.

It also reads and writes the .VDB and .JDB text files.
"""

from dataclasses import dataclass, field
from pathlib import Path

NULL = "NULL"
V_SEARCH_SPAN = 180
J_SEARCH_SPAN = 37
MAX_V_ENTRIES = 40
MAX_SUBFAMILIES = 11
MAX_J_ENTRIES = 50

# Field widths; the loader cuts longer texts silently.
V_NAME_LEN, V_MOTIF_LEN, CDR3_START_MOTIF_LEN = 10, 12, 8
SUFFIX_LEN, SUBFAMILY_MOTIF_LEN = 4, 11
J_NAME_LEN, J_MOTIF_LEN, CDR3_END_MOTIF_LEN = 8, 13, 9
LINE_LEN = 255


def _fold(s):
    # Lower-case bases are bases: comparisons ignore case.
    return s if not any("a" <= c <= "z" for c in s) else s.upper()


def find_approx_ref(seq, frm, till, motif, max_mismatch):
    """Leftmost start in frm..till+1 where motif differs in at most
    max_mismatch places, case ignored; 0 when there is none.  An empty motif
    hits at frm.  Reference version."""
    seq, motif = _fold(seq), _fold(motif)
    n = len(seq)
    length = len(motif)
    for s in range(frm, till + 2):
        count = 0
        ok = True
        for k in range(length):
            pos = s + k
            if pos < 1 or pos > n or seq[pos - 1] != motif[k]:
                count += 1
                if count > max_mismatch:
                    ok = False
                    break
        if ok:
            return s
    return 0


def _mismatches(seq, s, motif, limit):
    """Differences of motif against seq at 1-based start s, stopping above limit."""
    n = len(seq)
    count = 0
    for k, c in enumerate(motif):
        pos = s + k
        if pos < 1 or pos > n or seq[pos - 1] != c:
            count += 1
            if count > limit:
                break
    return count


def find_approx(seq, frm, till, motif, max_mismatch):
    """Same result as find_approx_ref, with fast paths for 0 and 1 mismatch."""
    seq, motif = _fold(seq), _fold(motif)
    length = len(motif)
    last = till + 1
    if frm > last:
        return 0
    if length <= max_mismatch:
        return frm
    if max_mismatch > 1 or "\0" in motif:
        return find_approx_ref(seq, frm, till, motif, max_mismatch)
    n = len(seq)
    if max_mismatch == 0:
        lo = max(frm, 1)
        hi = min(last, n - length + 1)
        if lo > hi:
            return 0
        i = seq.find(motif, lo - 1, hi - 1 + length)
        return i + 1 if i >= 0 else 0
    # One mismatch: a hit wholly inside the record has one half exact.
    # Starts that reach one position outside the record are checked directly.
    best = 0
    inside_lo = max(frm, 1)
    inside_hi = min(last, n - length + 1)
    cands = set()
    if frm <= 0 <= last:
        cands.add(0)
    if frm <= n - length + 2 <= last and n - length + 2 >= 1:
        cands.add(n - length + 2)
    if inside_lo <= inside_hi:
        h = length // 2
        left, right = motif[:h], motif[h:]
        if h:
            i = seq.find(left, inside_lo - 1, inside_hi - 1 + h)
            while i >= 0:
                cands.add(i + 1)
                i = seq.find(left, i + 1, inside_hi - 1 + h)
        i = seq.find(right, inside_lo - 1 + h, inside_hi - 1 + length)
        while i >= 0:
            cands.add(i + 1 - h)
            i = seq.find(right, i + 1, inside_hi - 1 + length)
    for s in sorted(cands):
        if frm <= s <= last and _mismatches(seq, s, motif, 1) <= 1:
            best = s
            break
    return best


@dataclass
class VEntry:
    VName: str = ""
    VMotif: str = ""
    VMotifOffset: int = 0
    VAltMotif: str = ""
    VAltMotifOffset: int = 0
    Cdr3StartMotif: str = ""
    Cdr3StartAltMotif: str = ""
    Cdr3StartOffset: int = 0
    # (suffix, motif1, motif2) per row
    rows: list = field(default_factory=list)


@dataclass
class JEntry:
    JName: str = ""
    JMotif: str = ""
    JMotifOffset: int = 0
    JAltMotif: str = ""
    JAltMotifOffset: int = 0
    Cdr3EndMotif: str = ""


# --- database files -------------------------------------------------------


def _split_lines(data):
    """Text lines the program's way: CR, CR LF or LF end a line; Ctrl-Z ends the file."""
    cut = data.find(b"\x1a")
    if cut >= 0:
        data = data[:cut]
    text = data.decode("latin-1").replace("\r\n", "\n").replace("\r", "\n")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [line[:LINE_LEN] for line in lines]


def parse_int(text):
    """Optional blanks, optional sign, digits, nothing after; anything else is 0."""
    s = text.lstrip(" ")
    if s[:1] in "+-" and s:
        sign, digits = s[0], s[1:]
    else:
        sign, digits = "+", s
    if not digits or not digits.isdigit() or not digits.isascii():
        return 0
    value = int(digits)
    return -value if sign == "-" else value


class _Lines:
    def __init__(self, lines):
        self.lines = lines
        self.i = 0

    def eof(self):
        return self.i >= len(self.lines)

    def next(self):
        if self.eof():
            return ""
        line = self.lines[self.i]
        self.i += 1
        return line


def read_vdb(path):
    src = _Lines(_split_lines(Path(path).read_bytes()))
    table = []
    while not src.eof():
        e = VEntry()
        e.VName = src.next()[:V_NAME_LEN]
        e.VMotif = src.next()[:V_MOTIF_LEN]
        e.VMotifOffset = parse_int(src.next())
        e.VAltMotif = src.next()[:V_MOTIF_LEN]
        e.VAltMotifOffset = parse_int(src.next())
        e.Cdr3StartMotif = src.next()[:CDR3_START_MOTIF_LEN]
        e.Cdr3StartAltMotif = src.next()[:CDR3_START_MOTIF_LEN]
        e.Cdr3StartOffset = parse_int(src.next())
        count = parse_int(src.next())
        for _ in range(max(0, count)):
            e.rows.append((src.next()[:SUFFIX_LEN], src.next()[:SUBFAMILY_MOTIF_LEN],
                           src.next()[:SUBFAMILY_MOTIF_LEN]))
        if not src.eof():
            src.next()
        table.append(e)
    return table


def read_jdb(path):
    src = _Lines(_split_lines(Path(path).read_bytes()))
    table = []
    while not src.eof():
        e = JEntry()
        e.JName = src.next()[:J_NAME_LEN]
        e.JMotif = src.next()[:J_MOTIF_LEN]
        e.JMotifOffset = parse_int(src.next())
        e.JAltMotif = src.next()[:J_MOTIF_LEN]
        e.JAltMotifOffset = parse_int(src.next())
        e.Cdr3EndMotif = src.next()[:CDR3_END_MOTIF_LEN]
        if not src.eof():
            src.next()
        table.append(e)
    return table


def vdb_lines(table, separator="----"):
    out = []
    for e in table:
        out += [e.VName, e.VMotif, str(e.VMotifOffset), e.VAltMotif, str(e.VAltMotifOffset),
                e.Cdr3StartMotif, e.Cdr3StartAltMotif, str(e.Cdr3StartOffset), str(len(e.rows))]
        for suffix, m1, m2 in e.rows:
            out += [suffix, m1, m2]
        out.append(separator)
    return out


def jdb_lines(table, separator="----"):
    out = []
    for e in table:
        out += [e.JName, e.JMotif, str(e.JMotifOffset), e.JAltMotif, str(e.JAltMotifOffset),
                e.Cdr3EndMotif, separator]
    return out


def write_dos_lines(path, lines):
    """DOS text file: every line ends in CR LF."""
    with open(path, "wb") as f:
        for line in lines:
            f.write(line.encode("latin-1") + b"\r\n")


# --- identification -------------------------------------------------------

_CODON_COLUMNS = {"A": 0, "G": 1, "R": 2, "C": 3, "T": 4, "Y": 5}
_CODON_ROWS = {
    "AA": "KKKNNN.", "AG": "RRRSSS.", "AT": "IM.III.", "AC": "TTTTTTT",
    "GA": "EEEDDD.", "GG": "GGGGGGG", "GT": "VVVVVVV", "GC": "AAAAAAA",
    "TA": "***YYY.", "TG": "*W.CCC.", "TT": "LLLFFF.", "TC": "SSSSSSS",
    "CA": "QQQHHH.", "CG": "RRRRRRR", "CT": "LLLLLLL", "CC": "PPPPPPP",
}


def translate_codon(b1, b2, b3):
    b1, b2, b3 = b1.upper(), b2.upper(), b3.upper()
    if b1 == "-":
        return "-"
    row = _CODON_ROWS.get(b1 + b2)
    if row is None:
        return "."
    return row[_CODON_COLUMNS.get(b3, 6)]


def translate_range(seq, first, last):
    """Codons from first, first+3, ... while the start is not past last; at least one."""
    def base(p):
        return seq[p - 1] if 1 <= p <= len(seq) else "\0"

    out = []
    k = first
    while True:
        out.append(translate_codon(base(k), base(k + 1), base(k + 2)))
        k += 3
        if k > last or len(out) >= 255:
            break
    return "".join(out)[:255]


@dataclass
class Result:
    j_index: int = 0  # 1-based table index, 0 = none
    j_ref: int = 0
    j_label: str = ""
    v_index: int = 0
    v_ref: int = 0
    v_label: str = ""
    cdr3_start: int = 0
    cdr3_end: int = 0
    code: str = "U"
    text: str = ""

    @property
    def aa(self):
        return self.text if self.code in ("P", "T") else ""


def locate_j(seq, jtable, span=J_SEARCH_SPAN):
    n = len(seq)
    frm, till = n - (span + 3), n
    for i, e in enumerate(jtable, 1):
        if e.JMotif != NULL:
            p = find_approx(seq, frm, till, e.JMotif, 1)
            if p != 0:
                return i, p - e.JMotifOffset
    for i, e in enumerate(jtable, 1):
        if e.JAltMotif != NULL:
            p = find_approx(seq, frm, till, e.JAltMotif, 0)
            if p != 0:
                return i, p - e.JAltMotifOffset
    return 0, 0


def locate_v(seq, vtable, j_ref, j_found, span=V_SEARCH_SPAN):
    n = len(seq)
    frm = n - span + 1
    till = j_ref if j_found else n
    for i, e in enumerate(vtable, 1):
        if e.VMotif != NULL:
            p = find_approx(seq, frm, till, e.VMotif, 0)
            if p != 0:
                return i, p + e.VMotifOffset
    for i, e in enumerate(vtable, 1):
        if e.VAltMotif != NULL:
            p = find_approx(seq, frm, till, e.VAltMotif, 0)
            if p != 0:
                return i, p + e.VAltMotifOffset
    return 0, 0


def subfamily_row(seq, entry, v_ref):
    """1-based index of the first recognised row, 0 for none."""
    for k, (_suffix, m1, m2) in enumerate(entry.rows, 1):
        if m1 == NULL:
            return k
        if find_approx(seq, 1, v_ref, m1, 0) == 0:
            continue
        if m2 == NULL or find_approx(seq, 1, v_ref, m2, 0) != 0:
            return k
    return 0


def v_label(entry, row):
    if row:
        return (entry.VName + entry.rows[row - 1][0])[:10].ljust(10)
    return (entry.VName + "    ")[:10]


def find_cys(seq, entry, v_ref):
    d = entry.Cdr3StartOffset
    f = v_ref - d + 1
    main, alt = entry.Cdr3StartMotif, entry.Cdr3StartAltMotif
    tries = [(f, f + 4, main, 1), (f, f + 4, alt, 1), (f, f + 6, main, 0),
             (f, f + 6, alt, 0), (f - 2, f + 4, main, 0), (f - 2, f + 4, alt, 0)]
    for k, (lo, hi, motif, mm) in enumerate(tries):
        if k % 2 == 1 and motif == NULL:
            continue
        p = find_approx(seq, lo, hi, motif, mm)
        if p != 0:
            return d - 1 + p
    return 0


def find_j_end(seq, entry, j_ref):
    e = j_ref - 8
    for lo, hi in ((e, e + 8), (e - 1, e + 7), (e + 1, e + 9)):
        p = find_approx(seq, lo, hi, entry.Cdr3EndMotif, 1)
        if p != 0:
            return p + 8
    return 0


def identify(seq, vtable, jtable, v_span=V_SEARCH_SPAN, j_span=J_SEARCH_SPAN):
    r = Result()
    seq = _fold(seq)
    r.j_index, r.j_ref = locate_j(seq, jtable, j_span)
    if r.j_index:
        r.j_label = jtable[r.j_index - 1].JName[:8]
    r.v_index, r.v_ref = locate_v(seq, vtable, r.j_ref, r.j_index != 0, v_span)
    if r.v_index:
        entry = vtable[r.v_index - 1]
        r.v_label = v_label(entry, subfamily_row(seq, entry, r.v_ref))
        r.cdr3_start = find_cys(seq, entry, r.v_ref)
    if r.j_index:
        r.cdr3_end = find_j_end(seq, jtable[r.j_index - 1], r.j_ref)
    if r.cdr3_start and r.cdr3_end and r.cdr3_end < r.cdr3_start:
        # ends found the wrong way round: no CDR3
        r.text = "Ends of CDR3 not found"
    elif r.cdr3_start and r.cdr3_end:
        length = min(255, max(0, r.cdr3_end - r.cdr3_start + 1))
        if length % 3 == 0:
            r.text = translate_range(seq, r.cdr3_start, r.cdr3_end)
            r.code = "T" if "*" in r.text else "P"
        else:
            r.code = "O"
            r.text = "CDR3 out of frame"
    elif r.v_index and r.j_index:
        r.text = "Ends of CDR3 not found"
    else:
        r.text = "V +/- J not identifed"
    return r
