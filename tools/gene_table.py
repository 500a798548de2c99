#!/usr/bin/python3
"""Write the gene table of a .VDB/.JDB pair: the IMGT gene names behind every
V and J label the identification can write into a header.

  gene_table.py TRAV.fasta TRAV.translate TRAJ.fasta TRAJ.translate DB.VDB DB.JDB OUT.GEN

A label is what the header's V field (positions 26-35) or J field (37-44)
holds, trailing blanks dropped: the entry name, and for a V the suffix of the
subfamily row that was recognised (03AV03-3).  A V entry name alone (no row
recognised) stands for every gene of the entry, comma-separated.  See
tools/README.md.
"""

import argparse
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import germline  # noqa: E402
import refdb_model as model  # noqa: E402

_V_LABEL = re.compile(r"^\d\dAV(\d\d)$")
_J_LABEL = re.compile(r"^\d\dAJ(\d\d)$")


class TableError(Exception):
    pass


def v_rows(vtable, v_genes):
    rows = []
    for e in vtable:
        m = _V_LABEL.match(e.VName)
        if not m:
            raise TableError("V entry %r: not a name of the form NNAVff" % e.VName)
        family = [g for g in v_genes if g.family == int(m.group(1))]
        suffixes = [s for s, _m1, _m2 in e.rows]
        # The entry covers the family members its rows name; with no rows, the
        # whole family (a family of one gene).
        members = []
        for s in suffixes:
            named = [g for g in family if g.member == s]
            if len(named) != 1:
                raise TableError("V entry %s row %r: %d germline genes" % (e.VName, s, len(named)))
            members.append(((e.VName + s)[:10], named[0].name))
        genes = [g for g in family if g.member in suffixes] if suffixes else family
        if not genes:
            raise TableError("V entry %s: no germline gene of its family" % e.VName)
        rows.append((e.VName, ",".join(g.name for g in sorted(genes, key=germline.v_sort_key))))
        rows += members
    return rows


def j_rows(jtable, j_genes):
    rows = []
    for e in jtable:
        m = _J_LABEL.match(e.JName)
        named = [g for g in j_genes if m and g.number == int(m.group(1))]
        if len(named) != 1:
            raise TableError("J entry %r: no single germline gene" % e.JName)
        rows.append((e.JName, named[0].name))
    return rows


def table_lines(v_fasta, v_translate, j_fasta, j_translate, vdb, jdb):
    v_genes = germline.load_v_genes(v_fasta, v_translate)
    j_genes = germline.load_j_genes(j_fasta, j_translate)
    rows = v_rows(model.read_vdb(vdb), v_genes) + j_rows(model.read_jdb(jdb), j_genes)
    lines = ["# label\tIMGT genes (made by tools/gene_table.py from %s and %s)" %
             (Path(vdb).name, Path(jdb).name)]
    seen = set()
    for label, genes in rows:
        if label not in seen:
            seen.add(label)
            lines.append("%s\t%s" % (label, genes))
    return lines


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for name in ("v_fasta", "v_translate", "j_fasta", "j_translate", "vdb", "jdb", "out"):
        ap.add_argument(name)
    args = ap.parse_args(argv)
    try:
        lines = table_lines(args.v_fasta, args.v_translate, args.j_fasta, args.j_translate,
                            args.vdb, args.jdb)
    except (germline.GermlineError, TableError, OSError) as e:
        print("gene_table: %s" % e, file=sys.stderr)
        return 1
    model.write_dos_lines(args.out, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
