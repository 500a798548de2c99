#!/usr/bin/python3
"""Build a .VDB and a .JDB reference database from IMGT germline files.

  make_refdb.py TRAV.fasta TRAV.translate TRAJ.fasta TRAJ.translate OUT.VDB OUT.JDB

One V entry per TRAV family (subfamily rows tell its genes apart), one J entry
per TRAJ gene, both in gene-number order.  Motifs are chosen so that the
program's first-hit-wins search finds the right entry even with a sequencing
error in a read, then every choice is checked with the identification model on
germline reads.  See tools/README.md.
"""

import argparse
import itertools
import sys
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import germline  # noqa: E402
import refdb_model as model  # noqa: E402

# Read shapes the database must cope with.  N additions and trims are set
# wider than typical mouse TRA junctions so real reads keep a margin.
DESIGN_MAX_N = 20  # bases added between V and J
DESIGN_MAX_V_TRIM = 8  # bases removed from the V's 3' end
DESIGN_MAX_J_TRIM = 12  # bases removed from the J's 5' end
V_READ_MIN = 200  # reads hold at least the last 200 bases of the V

V_MOTIF_LENGTHS = range(9, model.V_MOTIF_LEN + 1)
J_MOTIF_LENGTH = model.J_MOTIF_LEN
J_ALT_LENGTHS = range(9, model.J_MOTIF_LEN + 1)
SUBFAMILY_LENGTHS = range(8, model.SUBFAMILY_MOTIF_LEN + 1)
CYS_MOTIF_BEFORE = 5  # bases before the Cys codon in the CDR3-start motif
ROWS_PER_MEMBER = 3
J_MOTIF_AT = 5  # preferred start of the J motif, from the Phe/Trp codon
JUNCTION_RISK = 1.0 / 4 ** 5  # a motif likelier than this across a junction is risky
RISK_COST = 0.004  # share of reads a risky motif may mislead
ENTRY_COST = 0.01  # keeps a family in one entry unless splitting clearly pays


class DesignError(Exception):
    pass


def hamming(a, b):
    return sum(x != y for x, y in zip(a, b)) + abs(len(a) - len(b))


class NeighbourIndex:
    """Which owners have a window within distance d of a query, for fixed k."""

    def __init__(self, k, d):
        self.k, self.d = k, d
        self.masks = list(itertools.combinations(range(k), d))
        self.table = {}

    @staticmethod
    def _mask(s, positions):
        if not positions:
            return s
        chars = list(s)
        for p in positions:
            chars[p] = "."
        return "".join(chars)

    def add(self, owner, seq):
        for i in range(len(seq) - self.k + 1):
            w = seq[i:i + self.k]
            for m in self.masks:
                self.table.setdefault(self._mask(w, m), set()).add(owner)

    def owners_near(self, query):
        found = set()
        for m in self.masks:
            found |= self.table.get(self._mask(query, m), set())
        return found


def windows_near(motif, seq, lo, hi, limit):
    """Starts s in lo..hi (0-based, may reach outside seq) with distance <= limit.
    Positions outside seq count as differences."""
    hits = []
    for s in range(lo, hi + 1):
        d = 0
        for k, c in enumerate(motif):
            p = s + k
            if p < 0 or p >= len(seq) or seq[p] != c:
                d += 1
                if d > limit:
                    break
        if d <= limit:
            hits.append(s)
    return hits


def min_distance(motif, seq, lo, hi):
    best = len(motif)
    for s in range(lo, hi + 1):
        d = 0
        for k, c in enumerate(motif):
            p = s + k
            if p < 0 or p >= len(seq) or seq[p] != c:
                d += 1
        best = min(best, d)
    return best


# --- V families -------------------------------------------------------------


@dataclass
class VFamily:
    family: int
    genes: list

    @property
    def name(self):
        return self.genes[0].family_name


def group_families(v_genes):
    families = {}
    for g in sorted(v_genes, key=germline.v_sort_key):
        families.setdefault(g.family, []).append(g)
    return [VFamily(f, gs) for f, gs in sorted(families.items())]


def v_upstream_limit(gene, max_j_len):
    """How far before the Cys a V motif may start and still be in the V window
    of every read of the design shapes."""
    cys_to_end = (len(gene.seq) - gene.cys) + DESIGN_MAX_N + max_j_len
    return model.V_SEARCH_SPAN - cys_to_end


class VMotifFinder:
    """V motif candidates for a group of genes of one family: the same bases at
    the same place relative to the Cys codon in every gene of the group, never
    exact anywhere in another V gene or in a J, and no copy earlier in a gene
    of the group (which would move the V reference)."""

    def __init__(self, v_genes, j_genes):
        self.v_genes = v_genes
        self.max_j_len = max(len(j.seq) for j in j_genes)
        self.exact = {}
        self.near = {}
        for length in V_MOTIF_LENGTHS:
            ex, nr = NeighbourIndex(length, 0), NeighbourIndex(length, 1)
            for g in v_genes:
                ex.add(g.name, g.seq)
                nr.add(g.name, g.seq)
            for j in j_genes:
                part = j.seq[:j.cdr3_end + 2 + length]
                ex.add(j.name, part)
                nr.add(j.name, part)
            self.exact[length], self.near[length] = ex, nr
        # Ends of V genes after trimming and starts of J genes after trimming:
        # a motif that begins like a V tail or ends like a J head can be
        # completed by chance by the N bases of a read of another gene.
        self.tails = [(g.name, g.seq[:len(g.seq) - t][-model.V_MOTIF_LEN:])
                      for g in v_genes for t in range(0, DESIGN_MAX_V_TRIM + 1)]
        self.heads = [(j.name, j.seq[t:t + model.V_MOTIF_LEN])
                      for j in j_genes for t in range(0, DESIGN_MAX_J_TRIM + 1)]
        self.cache = {}

    def junction_risk(self, motif, names):
        """Worst chance, over the other genes' trimmed ends, that the N bases
        complete the motif across a V-J junction."""
        worst = 0.0
        length = len(motif)
        for name, tail in self.tails:
            if name in names:
                continue
            for x in range(length - 1, 0, -1):
                if tail.endswith(motif[:x]):
                    worst = max(worst, 4.0 ** -(length - x))
                    break
        for name, head in self.heads:
            for y in range(length - 1, 0, -1):
                if head.startswith(motif[length - y:]):
                    worst = max(worst, 4.0 ** -(length - y))
                    break
        return worst

    def candidates(self, group):
        key = tuple(g.name for g in group)
        if key in self.cache:
            return self.cache[key]
        names = set(key)
        up = min(v_upstream_limit(g, self.max_j_len) for g in group)
        found = []
        for length in V_MOTIF_LENGTHS:
            for rel in range(-up, 3 - length + 1):
                first = group[0]
                motif = first.seq[first.cys + rel:first.cys + rel + length]
                if len(motif) != length or "N" in motif:
                    continue
                if any(g.seq[g.cys + rel:g.cys + rel + length] != motif for g in group):
                    continue
                if self.exact[length].owners_near(motif) - names:
                    continue
                if any(windows_near(motif, g.seq, g.cys - model.V_SEARCH_SPAN, g.cys + rel - 1, 0)
                       for g in group):
                    continue
                # One base from another gene's bases, or from an earlier place
                # in its own: a single sequencing error could then mislead.
                risky = bool(self.near[length].owners_near(motif) - names) or any(
                    windows_near(motif, g.seq, g.cys - model.V_SEARCH_SPAN, g.cys + rel - 1, 1)
                    for g in group)
                jrisk = self.junction_risk(motif, names)
                found.append((int(risky or jrisk > JUNCTION_RISK), length, -rel, rel, motif))
        # Motifs two differences from everything and unlikely across a
        # junction first; then shorter ones, which a sequencing error hits
        # less often; then nearer the Cys, where they stay in the window for
        # longer junctions.
        found.sort()
        self.cache[key] = found
        return found

    def pair(self, group):
        """(main, alternative or None, risk) for a group, or None."""
        cands = self.candidates(group)
        if not cands:
            return None
        main = cands[0]
        alts = [c for c in cands if c[3] + c[1] <= main[3] or c[3] >= main[3] + main[1]]
        alt = alts[0] if alts else None
        return main, alt, group_cost(group, main, alt)


def error_miss(length, rate=0.01):
    return 1 - (1 - rate) ** length


def group_cost(group, main, alt):
    """Expected share of the group's reads lost at 1 error in 100 bases: both
    V motifs hit by an error, or a risky motif misleading."""
    miss = error_miss(main[1]) * (error_miss(alt[1]) if alt else 1.0)
    risk = RISK_COST * (main[0] + (alt[0] if alt else 0))
    return len(group) * (miss + risk)


def set_partitions(items):
    if not items:
        yield []
        return
    first, rest = items[0], items[1:]
    for part in set_partitions(rest):
        for i in range(len(part)):
            yield part[:i] + [[first] + part[i]] + part[i + 1:]
        yield [[first]] + part


def split_family(fam, finder):
    """Fewest groups of the family's genes such that every group has a V motif
    (one entry per group); then groups that have an alternative motif too."""
    genes = fam.genes
    if len(genes) <= 7:
        best = None
        for part in set_partitions(genes):
            pairs = [finder.pair(sorted(block, key=germline.v_sort_key)) for block in part]
            if any(p is None for p in pairs):
                continue
            score = sum(p[2] for p in pairs) + ENTRY_COST * len(part)
            if best is None or score < best[0]:
                best = (score, part)
        if best is None:
            raise DesignError("%s: no V motif for %s" % (fam.name, genes))
        groups = [sorted(b, key=germline.v_sort_key) for b in best[1]]
    else:
        groups = []
        for g in genes:
            for grp in groups:
                if finder.pair(grp + [g]):
                    grp.append(g)
                    break
            else:
                if not finder.pair([g]):
                    raise DesignError("%s: no V motif for %s" % (fam.name, g.name))
                groups.append([g])
    groups.sort(key=lambda grp: germline.v_sort_key(grp[0]))
    return groups


def choose_cys_motifs(genes):
    """CDR3-start motif: the 5 bases before the Cys codon and the codon.
    Main is the members' consensus; the alternative is the variant of a member
    that differs from it, or else its first 5 bases, a second chance when a
    read has two errors in the codon."""
    start = -CYS_MOTIF_BEFORE
    variants = [g.seq[g.cys + start:g.cys + 3] for g in genes]
    consensus = "".join(max("ACGT", key=lambda b: (col.count(b), b)) for col in zip(*variants))
    others = sorted({v for v in variants if v != consensus}, key=lambda v: -hamming(v, consensus))
    alt = others[0] if others else consensus[:CYS_MOTIF_BEFORE]
    return consensus, alt, CYS_MOTIF_BEFORE + 1


def member_region(gene):
    """Bases of the member that every read holds up to the V reference."""
    lo = max(0, len(gene.seq) - V_READ_MIN)
    return lo, gene.cys + 3


def choose_subfamily_rows(name, genes, report):
    """Rows that tell the genes of a family apart.  Every gene but one gets up
    to ROWS_PER_MEMBER rows of one motif each (any one of them found is enough);
    the gene hardest to recognise comes last, with a NULL row, as the default."""
    if len(genes) == 1:
        g = genes[0]
        return [(g.member, model.NULL, model.NULL)] if g.member else []
    picks = {}
    for a in genes:
        lo, hi = member_region(a)
        cands = []
        for length in SUBFAMILY_LENGTHS:
            for i in range(lo, hi - length + 1):
                if i > a.cys + 1:
                    break
                motif = a.seq[i:i + length]
                if "N" in motif:
                    continue
                worst = min(min_distance(motif, b.seq[:b.cys + 1 + length], 0, b.cys + 1)
                            for b in genes if b is not a)
                if worst >= 1:
                    cands.append((-min(worst, 3), length, i, motif))
        cands.sort()
        chosen = []
        for c in cands:
            if len(chosen) == ROWS_PER_MEMBER:
                break
            _, length, i, _ = c
            if all(i + length <= j or j + ln <= i for _, ln, j, _ in chosen):
                chosen.append(c)
        picks[a.name] = chosen
    budget = model.MAX_SUBFAMILIES - 1

    def strength(g):
        rows = picks[g.name]
        # chance that every row is hit by an error, at 1 in 100 per base
        miss = 1.0
        for neg, length, _, _ in rows:
            miss *= 1 - 0.99 ** length
        return (len(rows) > 0, -min([r[0] for r in rows] or [0]), -miss)

    default = min(genes, key=strength)
    others = [g for g in genes if g is not default]
    per = max(1, min(ROWS_PER_MEMBER, budget // max(1, len(others))))
    rows = []
    for g in others:
        if not picks[g.name]:
            report.append("%s: %s cannot be told apart from the rest" % (name, g.name))
            continue
        for neg, length, i, motif in picks[g.name][:per]:
            rows.append((g.member, motif, model.NULL))
            if -neg < 2:
                report.append("%s: row %s for %s differs from another gene in one base only" %
                              (name, motif, g.name))
    rows = rows[:budget]
    rows.append((default.member, model.NULL, model.NULL))
    report.append("%s rows: %s" % (name, ", ".join(
        "%s %s" % (s, m) for s, m, _ in rows)))
    return rows


def build_v_table(v_genes, j_genes, report):
    finder = VMotifFinder(v_genes, j_genes)
    groups = []
    for fam in group_families(v_genes):
        split = split_family(fam, finder)
        if len(split) > 1:
            report.append("%s: no V motif common to all its genes; %d entries: %s" % (
                fam.name, len(split), "; ".join(" ".join(g.name for g in grp) for grp in split)))
        groups += split
    if len(groups) > model.MAX_V_ENTRIES:
        raise DesignError("%d V entries needed, the table holds %d" % (len(groups), model.MAX_V_ENTRIES))
    table = []
    for n, grp in enumerate(groups, 1):
        main, alt, _risk = finder.pair(grp)
        name = grp[0].family_name
        e = model.VEntry()
        e.VName = "%02d%s" % (n, name)
        # VRef is the Cys codon's first base: motif start + offset.
        e.VMotif, e.VMotifOffset = main[4], -main[3]
        if main[0]:
            report.append("%s: V motif %s is one base from another gene, or may form across a junction" % (e.VName, main[4]))
        if alt:
            e.VAltMotif, e.VAltMotifOffset = alt[4], -alt[3]
        else:
            e.VAltMotif, e.VAltMotifOffset = model.NULL, 0
        report.append("%s (%s): V motif %s at Cys%+d%s, alternative %s" % (
            e.VName, " ".join(g.name for g in grp), main[4], main[3], " (risky)" if main[0] else "",
            "%s at Cys%+d%s" % (alt[4], alt[3], " (risky)" if alt[0] else "") if alt else "none"))
        e.Cdr3StartMotif, e.Cdr3StartAltMotif, e.Cdr3StartOffset = choose_cys_motifs(grp)
        e.rows = choose_subfamily_rows(e.VName, grp, report)
        table.append(e)
    return table


# --- J genes ----------------------------------------------------------------


def j_window(gene):
    """0-based starts of the J window when the read ends at the J's last base."""
    return len(gene.seq) - (model.J_SEARCH_SPAN + 4), len(gene.seq)


def choose_j_motifs(j_genes, report):
    """Main motif: 13 bases, three differences or more from every window of the
    other Js (one sequencing error never makes a wrong hit with one mismatch
    allowed), and no window of its own J before it within two differences.
    Alternative: exact, disjoint from the main one, two differences from every
    window of the other Js."""
    index = NeighbourIndex(J_MOTIF_LENGTH, 2)
    for j in j_genes:
        lo, hi = j_window(j)
        # '#' stands for the positions after the read's end, which never match.
        index.add(j.name, j.seq[max(0, lo):] + "##")
    alt_index = {k: NeighbourIndex(k, 1) for k in J_ALT_LENGTHS}
    for j in j_genes:
        lo, hi = j_window(j)
        for idx in alt_index.values():
            idx.add(j.name, j.seq[max(0, lo):] + "#")
    chosen = {}
    for j in j_genes:
        lo, hi = j_window(j)
        lo = max(lo, DESIGN_MAX_J_TRIM)
        mains = []
        for a in range(lo, len(j.seq) - J_MOTIF_LENGTH + 1):
            motif = j.seq[a:a + J_MOTIF_LENGTH]
            clash = index.owners_near(motif) - {j.name}
            own = windows_near(motif, j.seq, j_window(j)[0], a - 1, 2)
            margin = 3 if not clash else min(
                min_distance(motif, o.seq, j_window(o)[0], j_window(o)[1]) for o in j_genes
                if o.name in clash)
            if margin >= 2 and not windows_near(motif, j.seq, j_window(j)[0], a - 1, 1):
                # prefer margin 3, then no near copy before it, then the
                # middle of the window, where a read end a few bases off
                # still leaves it whole
                mains.append((-margin, len(own), abs(a - (j.phe + J_MOTIF_AT)), a, motif))
        if not mains:
            raise DesignError("%s: no J motif tells it from the other Js" % j.name)
        mains.sort()
        _, _, _, a, motif = mains[0]
        if -mains[0][0] < 3:
            report.append("%s: J motif %s is two differences from another J" % (j.name, motif))
        alts = []
        for length in J_ALT_LENGTHS:
            for b in range(lo, len(j.seq) - length + 1):
                if not (b + length <= a or b >= a + J_MOTIF_LENGTH):
                    continue
                m = j.seq[b:b + length]
                if alt_index[length].owners_near(m) - {j.name}:
                    continue
                if windows_near(m, j.seq, j_window(j)[0], b - 1, 0):
                    continue
                alts.append((length, abs(b - (j.phe + J_MOTIF_AT)), b, m))
        alts.sort()
        alt = alts[0] if alts else None
        chosen[j.name] = (a, motif, alt)
        report.append("%s J motif %s at F%+d, alternative %s" % (
            j.label, motif, a - j.phe, "%s at F%+d" % (alt[3], alt[2] - j.phe) if alt else "none"))
    return chosen


def build_j_table(j_genes, report):
    genes = sorted(j_genes, key=germline.j_sort_key)
    if len(genes) > model.MAX_J_ENTRIES:
        raise DesignError("%d J genes, the table holds %d" % (len(genes), model.MAX_J_ENTRIES))
    chosen = choose_j_motifs(genes, report)
    table = []
    for n, j in enumerate(genes, 1):
        a, motif, alt = chosen[j.name]
        e = model.JEntry()
        e.JName = "%02d%s" % (n, j.label)
        # JRef is the last junction base: motif start - offset.
        e.JMotif, e.JMotifOffset = motif, a - j.cdr3_end
        if alt:
            e.JAltMotif, e.JAltMotifOffset = alt[3], alt[2] - j.cdr3_end
        else:
            e.JAltMotif, e.JAltMotifOffset = model.NULL, 0
        e.Cdr3EndMotif = j.seq[j.cdr3_end - 8:j.cdr3_end + 1]
        table.append(e)
    return table


# --- check ------------------------------------------------------------------


def germline_read(v, j, v_trim, n_bases, j_trim):
    seq = v.seq[max(0, len(v.seq) - 260):len(v.seq) - v_trim] + n_bases + j.seq[j_trim:]
    start = len(v.seq[max(0, len(v.seq) - 260):]) - (len(v.seq) - v.cys) + 1
    end = len(seq) - (len(j.seq) - j.cdr3_end) + 1
    return seq, start, end


def check_tables(vtable, jtable, v_genes, j_genes):
    """Identify germline reads of every V joined straight to every J, at the
    extreme trims; return the failures.  (Chance hits across random N bases
    are rare and measured by accuracy_model.py.)"""
    failures = []
    for v in v_genes:
        for j in j_genes:
            for v_trim in (0, min(DESIGN_MAX_V_TRIM, len(v.seq) - v.cys - 3)):
                for j_trim in (0, min(DESIGN_MAX_J_TRIM, j.phe - 6)):
                    n = ""
                    seq, start, end = germline_read(v, j, v_trim, n, j_trim)
                    r = model.identify(seq, vtable, jtable)
                    want_v = v.family_name + v.member
                    ok = (r.v_label[2:].rstrip() == want_v and r.j_label[2:] == j.label
                          and r.cdr3_start == start and r.cdr3_end == end)
                    if not ok:
                        failures.append("%s %s vt=%d jt=%d N=%s: got %r %r %d..%d, want %d..%d" % (
                            v.name, j.name, v_trim, j_trim, n, r.v_label, r.j_label,
                            r.cdr3_start, r.cdr3_end, start, end))
    return failures


def build(v_fasta, v_translate, j_fasta, j_translate):
    v_genes = germline.load_v_genes(v_fasta, v_translate)
    j_genes = germline.load_j_genes(j_fasta, j_translate)
    report = []
    vtable = build_v_table(v_genes, j_genes, report)
    jtable = build_j_table(j_genes, report)
    failures = check_tables(vtable, jtable, v_genes, j_genes)
    return vtable, jtable, report, failures


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("v_fasta")
    ap.add_argument("v_translate")
    ap.add_argument("j_fasta")
    ap.add_argument("j_translate")
    ap.add_argument("out_vdb")
    ap.add_argument("out_jdb")
    ap.add_argument("-q", "--quiet", action="store_true", help="print failures only")
    args = ap.parse_args(argv)
    try:
        vtable, jtable, report, failures = build(args.v_fasta, args.v_translate,
                                                 args.j_fasta, args.j_translate)
    except (germline.GermlineError, DesignError, OSError) as e:
        print("make_refdb: %s" % e, file=sys.stderr)
        return 1
    model.write_dos_lines(args.out_vdb, model.vdb_lines(vtable))
    model.write_dos_lines(args.out_jdb, model.jdb_lines(jtable))
    if not args.quiet:
        print("\n".join(report))
        print("%d V entries, %d J entries" % (len(vtable), len(jtable)))
    for f in failures:
        print("check failed: " + f, file=sys.stderr)
    return 2 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
