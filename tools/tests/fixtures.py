"""Tiny IMGT-style germline files written on the fly for the tool tests."""

import random
from pathlib import Path

V_LEN = 280
V_CYS_AA = 88  # Cys codon at bases 262-264
J_LEN = 60  # codon start 1, 20 codons, Phe at -11: bases 28-30


def _random(rng, n):
    return "".join(rng.choice("ACGT") for _ in range(n))


def _no_stops(rng, seq):
    # keep the reading frame open so translations look like real genes
    out = list(seq)
    for i in range(0, len(out) - 2, 3):
        while "".join(out[i:i + 3]) in ("TAA", "TAG", "TGA"):
            out[i + 2] = rng.choice("ACGT")
    return "".join(out)


def _mutate(rng, seq, every, keep):
    out = list(seq)
    for i in range(5, len(out), every):
        if i not in keep:
            out[i] = rng.choice([b for b in "ACGT" if b != out[i]])
    return "".join(out)


def make_v(rng):
    seq = _no_stops(rng, _random(rng, V_LEN))
    c = 3 * (V_CYS_AA - 1)
    return seq[:c] + "TGT" + seq[c + 3:]


def make_j(rng):
    seq = _no_stops(rng, _random(rng, J_LEN))
    f = 3 * (20 - 11)
    return seq[:f] + "TTTGGA" + seq[f + 6:f + 9] + "GGC" + seq[f + 12:]


def header(acc, allele, region, length, codon_start, func="F"):
    return ">%s|%s|Mus musculus|%s|%s|1..%d|%d nt|%d| | | | |%d+0=%d| | |" % (
        acc, allele, func, region, length, length, codon_start, length, length)


def write_germline(directory, seed=3, v_names=("TRAV1", "TRAV2-1", "TRAV2-2", "TRAV3"),
                   j_names=("TRAJ5", "TRAJ12", "TRAJ31")):
    """Write V and J FASTA and .translate files; return their four paths and
    the sequences by gene name.  TRAV2-1 and TRAV2-2 differ every 9 bases up to 40 bases before the Cys codon."""
    rng = random.Random(seed)
    d = Path(directory)
    seqs = {}
    base2 = make_v(rng)
    keep = set(range(3 * (V_CYS_AA - 1) - 40, V_LEN))
    for name in v_names:
        if name.startswith("TRAV2-"):
            seqs[name] = base2 if name == "TRAV2-1" else _mutate(rng, base2, 9, keep)
        else:
            seqs[name] = make_v(rng)
    for name in j_names:
        seqs[name] = make_j(rng)
    vfa, vtr = d / "v.fasta", d / "v.translate"
    jfa, jtr = d / "j.fasta", d / "j.translate"
    with open(vfa, "w") as f, open(vtr, "w") as t:
        for n in v_names:
            s = seqs[n].lower()
            f.write(header("X0001", n + "*01", "V-REGION", len(s), 1) + "\n")
            for i in range(0, len(s), 60):
                f.write(s[i:i + 60] + "\n")
            f.write("\n")
            t.write("%s,%d,C,F\n" % (n, V_CYS_AA))
    with open(jfa, "w") as f, open(jtr, "w") as t:
        for n in j_names:
            s = seqs[n].lower()
            f.write(header("X0002", n + "*01", "J-REGION", len(s), 1) + "\n" + s + "\n")
            t.write("%s,-11,FG.G,F\n" % n)
    return (str(vfa), str(vtr), str(jfa), str(jtr)), seqs
