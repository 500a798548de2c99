"""IMGT germline files: V-REGION and J-REGION FASTA plus the .translate anchors.

A V gene is anchored by the first base of its conserved Cys codon, a J gene by
the first base of its Phe/Trp codon (FGXG / WGXG).  The IMGT junction runs from
the first base of that Cys codon to the last base of the Phe/Trp codon.
"""

import re
from dataclasses import dataclass

CODON_TABLE = {}
_BASES = "TCAG"
_AA = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"
for _i, _a in enumerate(_AA):
    CODON_TABLE[_BASES[_i // 16] + _BASES[(_i // 4) % 4] + _BASES[_i % 4]] = _a


def translate(seq):
    """Plain translation of whole codons; anything not ACGT gives '.'."""
    return "".join(CODON_TABLE.get(seq[i:i + 3], ".") for i in range(0, len(seq) - 2, 3))


class GermlineError(Exception):
    pass


@dataclass
class VGene:
    name: str  # IMGT gene name without allele, e.g. TRAV13-4/DV7
    family: int  # 13
    member: str  # "-4", or "" for a single-gene family such as TRAV16
    seq: str  # upper-case V-REGION
    cys: int  # 0-based start of the conserved Cys codon
    functionality: str

    @property
    def family_name(self):
        return "AV%02d" % self.family

    @property
    def label(self):
        """Family and subfamily the way the identification header shows them."""
        return self.family_name + self.member


@dataclass
class JGene:
    name: str  # TRAJ17
    number: int  # 17
    seq: str  # upper-case J-REGION
    phe: int  # 0-based start of the Phe/Trp codon
    functionality: str

    @property
    def label(self):
        return "AJ%02d" % self.number

    @property
    def cdr3_end(self):
        """0-based index of the last junction base."""
        return self.phe + 2


def read_fasta(path):
    """Records of a FASTA file as (header without '>', sequence) pairs."""
    records = []
    header = None
    parts = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.strip()
            if line.startswith(">"):
                if header is not None:
                    records.append((header, "".join(parts)))
                header = line[1:]
                parts = []
            elif line and header is not None:
                parts.append(line)
    if header is not None:
        records.append((header, "".join(parts)))
    return records


def gene_name(allele_field):
    """TRAV16*01/DV11*01 -> TRAV16/DV11; TRAJ17*01 -> TRAJ17."""
    return re.sub(r"\*\d+", "", allele_field.strip())


def allele_number(allele_field):
    m = re.search(r"\*(\d+)", allele_field)
    return int(m.group(1)) if m else 0


def read_translate(path):
    """gene -> (position, residue) from an IMGT .translate anchor file."""
    anchors = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            fields = [x.strip() for x in line.strip().split(",")]
            if len(fields) < 3 or not fields[0]:
                continue
            try:
                anchors[fields[0]] = (int(fields[1]), fields[2])
            except ValueError:
                continue
    return anchors


def _keep(functionality):
    # Pseudogenes cannot make a receptor; F and ORF (bracketed or not) stay.
    return functionality.strip("()[] ").upper() in ("F", "ORF")


def _first_alleles(records, region):
    """One record per gene: the lowest allele number, in first-seen order."""
    chosen = {}
    order = []
    for header, seq in records:
        fields = header.split("|")
        if len(fields) < 8:
            raise GermlineError("header has fewer than 8 fields: " + header[:60])
        if fields[4].strip() != region:
            continue
        if not _keep(fields[3]):
            continue
        name = gene_name(fields[1])
        allele = allele_number(fields[1])
        try:
            codon_start = int(fields[7])
        except ValueError:
            raise GermlineError("no codon start in field 8: " + header[:60])
        seq = re.sub(r"[^ACGTN]", "", seq.upper())
        entry = (allele, name, seq, codon_start, fields[3].strip())
        if name not in chosen:
            order.append(name)
            chosen[name] = entry
        elif allele < chosen[name][0]:
            chosen[name] = entry
    return [chosen[n] for n in order]


_V_NAME = re.compile(r"^TRAV(\d+)([^/]*)")
_J_NAME = re.compile(r"^TRAJ(\d+)")


def load_v_genes(fasta_path, translate_path):
    anchors = read_translate(translate_path)
    genes = []
    for _allele, name, seq, codon_start, func in _first_alleles(read_fasta(fasta_path), "V-REGION"):
        m = _V_NAME.match(name)
        if not m:
            raise GermlineError("not a TRAV gene name: " + name)
        if name not in anchors:
            raise GermlineError("no Cys position for %s in %s" % (name, translate_path))
        pos, residue = anchors[name]
        cys = codon_start - 1 + 3 * (pos - 1)
        if residue != "C" or translate(seq[cys:cys + 3]) != "C":
            raise GermlineError("%s: no Cys codon at amino acid %d" % (name, pos))
        genes.append(VGene(name, int(m.group(1)), m.group(2)[:4], seq, cys, func))
    return genes


def load_j_genes(fasta_path, translate_path):
    anchors = read_translate(translate_path)
    genes = []
    for _allele, name, seq, codon_start, func in _first_alleles(read_fasta(fasta_path), "J-REGION"):
        m = _J_NAME.match(name)
        if not m:
            raise GermlineError("not a TRAJ gene name: " + name)
        if name not in anchors:
            raise GermlineError("no Phe/Trp position for %s in %s" % (name, translate_path))
        pos, motif = anchors[name]
        n_codons = (len(seq) - (codon_start - 1)) // 3
        phe = codon_start - 1 + 3 * (n_codons + pos)
        if pos >= 0 or phe < 0 or translate(seq[phe:phe + 3]) not in ("F", "W"):
            raise GermlineError("%s: no Phe/Trp codon at %d from the end" % (name, pos))
        if not re.match(motif, translate(seq[phe:phe + 12])):
            raise GermlineError("%s: %s not found at the anchor" % (name, motif))
        genes.append(JGene(name, int(m.group(1)), seq, phe, func))
    return genes


def v_sort_key(gene):
    return (gene.family, gene.member)


def j_sort_key(gene):
    return gene.number
