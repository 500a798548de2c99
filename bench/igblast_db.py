#!/usr/bin/python3
"""IgBLAST's inputs for mouse TRA from the IMGT germline files.

  igblast_db.py GERMLINE_DIR OUT_DIR

Writes TRAV.fa and TRAJ.fa (the functional V-REGIONs and J-REGIONs named by
their alleles, as IgBLAST's edit_imgt_file.pl names them), TRBD.fa (a D set
for the D database IgBLAST insists on; an alpha chain has no D), and TRAJ.aux,
the J auxiliary file: allele, the first base of the J's reading frame
(0-based), JA, the last base of the CDR3 before the Phe/Trp codon (0-based),
and the bases after the last whole codon.
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))

import germline  # noqa: E402

# Mouse TRBD1*01 and TRBD2*01 (IMGT), the D set of the dummy database.
TRBD = {"TRBD1*01": "GGGACAGGGGGC", "TRBD2*01": "GGGACTGGGGGGGC"}


def alleles(path, region):
    """(allele, sequence, codon start) of the functional records, in file order."""
    out = []
    for header, seq in germline.read_fasta(path):
        f = header.split("|")
        if len(f) < 8 or f[4].strip() != region or not germline._keep(f[3]):
            continue
        out.append((f[1].strip(), seq.upper(), int(f[7])))
    return out


def main(argv):
    gdir, out = Path(argv[1]), Path(argv[2])
    out.mkdir(parents=True, exist_ok=True)
    v = alleles(gdir / "mouse_TRAV.fasta", "V-REGION")
    j = alleles(gdir / "mouse_TRAJ.fasta", "J-REGION")
    anchors = {g.name: g for g in germline.load_j_genes(gdir / "mouse_TRAJ.fasta",
                                                          gdir / "mouse_TRAJ.translate")}
    with open(out / "TRAV.fa", "w") as f:
        for allele, seq, _ in v:
            f.write(">%s\n%s\n" % (allele, seq))
    with open(out / "TRAJ.fa", "w") as f, open(out / "TRAJ.aux", "w") as aux:
        for allele, seq, codon_start in j:
            f.write(">%s\n%s\n" % (allele, seq))
            g = anchors[germline.gene_name(allele)]
            frame = codon_start - 1
            extra = (len(seq) - frame) % 3
            aux.write("%s\t%d\tJA\t%d\t%d\n" % (allele, frame, g.phe - 1, extra))
    with open(out / "TRBD.fa", "w") as f:
        for allele, seq in TRBD.items():
            f.write(">%s\n%s\n" % (allele, seq))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
