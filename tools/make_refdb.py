#!/usr/bin/python3
"""Build a .VDB and a .JDB reference database from IMGT germline files.

  make_refdb.py TRAV.fasta TRAV.translate TRAJ.fasta TRAJ.translate OUT.VDB OUT.JDB \
      [--genes OUT.GEN]

V entries for the genes of a TRAV family, or groups of them (subfamily rows
tell the genes of an entry apart), some groups with a second entry for more
V motifs; one J entry per TRAJ gene; both in gene-number order.  Motifs are
chosen so that the program's first-hit-wins search finds the right entry even
with sequencing errors in a read, then every choice is checked with the
identification model on germline reads.  The gene table (tools/gene_table.py)
names the IMGT genes behind every label.  See tools/README.md.
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import gene_table  # noqa: E402
import germline  # noqa: E402
import refdb_model as model  # noqa: E402
import vdesign  # noqa: E402
from designlib import (DESIGN_MAX_J_TRIM, DESIGN_MAX_V_TRIM, DesignError,  # noqa: E402
                       NeighbourIndex, min_distance, windows_near)

V_MOTIF_LENGTHS = vdesign.V_MOTIF_LENGTHS
J_MOTIF_LENGTH = model.J_MOTIF_LEN
J_ALT_LENGTHS = range(9, model.J_MOTIF_LEN + 1)
J_MOTIF_AT = 5  # preferred start of the J motif, from the Phe/Trp codon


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
    vtable, _groups = vdesign.build_v_table(v_genes, j_genes, report)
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
    ap.add_argument("--genes", help="gene table to write (default: OUT.VDB with .GEN in place"
                    " of .VDB)")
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
    try:
        genes = gene_table.table_lines(args.v_fasta, args.v_translate, args.j_fasta,
                                       args.j_translate, args.out_vdb, args.out_jdb)
    except gene_table.TableError as e:
        print("make_refdb: %s" % e, file=sys.stderr)
        return 1
    model.write_dos_lines(args.genes or str(Path(args.out_vdb).with_suffix(".GEN")), genes)
    if not args.quiet:
        print("\n".join(report))
        print("%d V entries, %d J entries" % (len(vtable), len(jtable)))
    for f in failures:
        print("check failed: " + f, file=sys.stderr)
    return 2 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
