"""The V half of the database design: which genes share an entry, their V
motifs, the extra entries that give a group a third and fourth motif, the
CDR3-start motifs and the subfamily rows.

Every choice is weighed by what it costs a read at 1 substitution in 100
bases, on whole reads and on reads cut short inside the V: a read lost (all
its motifs or rows broken or cut away) costs 1, a wrong call costs
WRONG_WEIGHT.  See tools/README.md."""

import itertools
from dataclasses import dataclass

import germline
import refdb_model as model
from designlib import (DESIGN_MAX_J_TRIM, DESIGN_MAX_N, DESIGN_MAX_V_TRIM, RATE, V_READ_MIN,
                       DesignError, NeighbourIndex, hamming, min_distance, windows_near)

V_MOTIF_LENGTHS = range(9, model.V_MOTIF_LEN + 1)
SUBFAMILY_LENGTHS = range(8, model.SUBFAMILY_MOTIF_LEN + 1)
PAIR_PART_LENGTHS = (8, 9)  # the two motifs of a row that needs both
CYS_MOTIF_BEFORE = 5  # bases before the Cys codon in the CDR3-start motif
MAX_ROWS_PER_GENE = 5
WRONG_WEIGHT = 5.0  # a wrong call is worse than no call
CUT_WEIGHT = 0.1  # reads cut short inside the V, against whole reads
# Bases before the Cys codon that a read cut short holds (it starts 100 to 200
# bases into a V-REGION of about 280).
CUT_BEFORE_CYS = range(55, 171, 5)
JUNCTION_N = range(0, 13)  # N additions the chance of a junction hit is averaged over
ENTRY_COST = 0.0001  # keeps a family in one entry unless splitting clearly pays
TOP_CANDIDATES = 60  # single motifs kept for the search of the best pair
TOP_PAIR_PARTS = 60  # parts of two-motif rows kept, shared by the other genes


def p_all_broken(position_sets, keep=1.0 - RATE):
    """Chance that every set holds at least one error (inclusion-exclusion)."""
    n = len(position_sets)
    total = 0.0
    for mask in range(1 << n):
        union = set()
        bits = 0
        for i in range(n):
            if mask >> i & 1:
                union |= position_sets[i]
                bits += 1
        total += (-1) ** bits * keep ** len(union)
    return max(0.0, total)


def coverage_cost(position_sets):
    """Chance that a read has none of the sets whole (positions relative to the
    Cys codon): whole reads, plus CUT_WEIGHT times reads cut inside the V."""
    full = p_all_broken(position_sets)
    cut = 0.0
    cache = {}
    for x in CUT_BEFORE_CYS:
        present = tuple(i for i, s in enumerate(position_sets) if min(s) >= -x)
        if present not in cache:
            cache[present] = p_all_broken([position_sets[i] for i in present])
        cut += cache[present]
    return full + CUT_WEIGHT * cut / len(CUT_BEFORE_CYS)


@dataclass
class VCand:
    motif: str
    rel: int  # start relative to the Cys codon's first base
    junction: float  # expected chance hits per read of another gene across V-N-J
    near: float  # other genes with a window one substitution away (siblings count 0.1)
    siblings: frozenset  # genes of the same family with a window one substitution away
    own_near: bool  # one substitution from an earlier place in its own genes

    @property
    def positions(self):
        return frozenset(range(self.rel, self.rel + len(self.motif)))

    def wrong_cost(self, n_genes, main=True):
        """Share of all reads it may mislead: by chance across a junction, or
        through one sequencing error in a read of a gene one base away.  An
        alternative motif is tried only when no main motif was found."""
        # The error that makes another gene's window into an alternative
        # motif often breaks that gene's own main motif too, so the
        # alternative then gets its turn: weigh it as a main motif.
        near = self.near / n_genes * RATE / 3
        return WRONG_WEIGHT * (near + self.junction * (1.0 if main else 0.05))


class VMotifFinder:
    """V motif candidates for a group of genes of one family: the same bases at
    the same place relative to the Cys codon in every gene of the group, never
    exact anywhere in another V gene or in a J's first bases, and no copy
    earlier in a gene of the group (which would move the V reference)."""

    def __init__(self, v_genes, j_genes):
        self.v_genes = v_genes
        self.family_of = {g.name: g.family for g in v_genes}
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
        # the N bases of a read of another gene may complete a motif across them.
        self.tails = [(g.name, g.seq[:len(g.seq) - t][-model.V_MOTIF_LEN:])
                      for g in v_genes for t in range(0, DESIGN_MAX_V_TRIM + 1)]
        self.heads = [j.seq[t:t + model.V_MOTIF_LEN]
                      for j in j_genes for t in range(0, DESIGN_MAX_J_TRIM + 1)]
        self.cache = {}
        self.junction_cache = {}
        self.pair_cache = {}

    def junction_chance(self, motif, names):
        """Expected chance hits of the motif, per read of a gene outside names,
        that start in the V's trimmed end or in the N bases and run into the
        N bases or the J (N length uniform over JUNCTION_N)."""
        key = (motif, names)
        if key in self.junction_cache:
            return self.junction_cache[key]
        length = len(motif)
        tails = [t for n, t in self.tails if n not in names]
        fv = [1.0] + [sum(t.endswith(motif[:a]) for t in tails) / len(tails)
                      for a in range(1, length)]
        fj = [1.0] + [sum(h.startswith(motif[length - b:]) for h in self.heads) / len(self.heads)
                      for b in range(1, length)]
        total = 0.0
        for n in JUNCTION_N:
            for a in range(1, length):  # starts in the V, a bases of it
                m = min(n, length - a)
                total += fv[a] * 4.0 ** -m * fj[length - a - m]
            for o in range(n):  # starts in the N bases
                m = min(n - o, length)
                total += 4.0 ** -m * fj[length - m]
        value = total / len(JUNCTION_N)
        self.junction_cache[key] = value
        return value

    def candidates(self, group):
        key = tuple(g.name for g in group)
        if key in self.cache:
            return self.cache[key]
        names = frozenset(key)
        up = min(v_upstream_limit(g, self.max_j_len) for g in group)
        found = []
        first = group[0]
        for length in V_MOTIF_LENGTHS:
            for rel in range(-up, 3 - length + 1):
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
                # A sibling's read misled onto this entry is still named by
                # the family's rows; other genes' reads are not.
                close = self.near[length].owners_near(motif) - names
                siblings = frozenset(o for o in close if self.family_of.get(o) == first.family)
                near = len(close) - len(siblings) + 0.1 * len(siblings)
                own = any(windows_near(motif, g.seq, g.cys - model.V_SEARCH_SPAN,
                                       g.cys + rel - 1, 1) for g in group)
                found.append(VCand(motif, rel, self.junction_chance(motif, names), near,
                                   siblings, own))
        self.cache[key] = found
        return found

    def motif_cost(self, group, cands):
        """Cost of a group's motifs: the two best (fewest wrong calls) as main
        motifs of its entries, the rest as alternatives."""
        share = len(group) / len(self.v_genes)
        ordered = sorted(cands, key=lambda c: c.wrong_cost(len(self.v_genes)))
        mains = (len(cands) + 1) // 2
        lost = coverage_cost([c.positions for c in cands])
        lost += sum(RATE / 3 for c in cands if c.own_near) / len(cands)
        wrong = sum(c.wrong_cost(len(self.v_genes), i < mains) for i, c in enumerate(ordered))
        return share * lost + wrong

    def best(self, group, count):
        """(cost, motifs) of the best `count` (2 or 4) motifs, or None."""
        key = (tuple(g.name for g in group), count)
        if key in self.pair_cache:
            return self.pair_cache[key]
        cands = self.candidates(group)
        result = None
        if len(cands) == 1:
            result = (self.motif_cost(group, cands), list(cands))
        elif len(cands) >= 2:
            top = sorted(cands, key=lambda c: self.motif_cost(group, [c]))[:TOP_CANDIDATES]
            best = None
            for a, b in itertools.combinations(top, 2):
                cost = self.motif_cost(group, [a, b])
                if best is None or cost < best[0]:
                    best = (cost, [a, b])
            chosen = best[1]
            while len(chosen) < count:
                step = min(((self.motif_cost(group, chosen + [c]), c) for c in top
                            if c not in chosen), key=lambda t: t[0], default=None)
                if step is None:
                    break
                chosen = chosen + [step[1]]
            result = (self.motif_cost(group, chosen), chosen)
        self.pair_cache[key] = result
        return result


def v_upstream_limit(gene, max_j_len):
    """How far before the Cys a V motif may start and still be in the V window
    of every read of the design shapes."""
    cys_to_end = (len(gene.seq) - gene.cys) + DESIGN_MAX_N + max_j_len
    return model.V_SEARCH_SPAN - cys_to_end


def group_families(v_genes):
    families = {}
    for g in sorted(v_genes, key=germline.v_sort_key):
        families.setdefault(g.family, []).append(g)
    return [gs for _, gs in sorted(families.items())]


def set_partitions(items):
    if not items:
        yield []
        return
    first, rest = items[0], items[1:]
    for part in set_partitions(rest):
        for i in range(len(part)):
            yield part[:i] + [[first] + part[i]] + part[i + 1:]
        yield [[first]] + part


def group_costs(grp, finder, rows):
    """(cost with one entry, cost with two, motifs of each) of a group, or None
    when it has no V motif."""
    two = finder.best(grp, 2)
    if two is None:
        return None
    n = len(finder.v_genes)
    four = finder.best(grp, 4)
    one_entry = two[0] + rows.cost(grp, two[1], n)
    if len(four[1]) < 3:
        return one_entry, one_entry, two[1], two[1]
    return one_entry, four[0] + rows.cost(grp, four[1], n), two[1], four[1]


def family_splits(genes, finder, rows, keep=8):
    """The best ways to split a family into groups (one or two entries each):
    [(groups, [group_costs of each])], best first."""
    if len(genes) > 7:
        # too many ways: add each gene to the first group it shares motifs with
        groups = []
        for g in genes:
            for grp in groups:
                if finder.best(grp + [g], 2):
                    grp.append(g)
                    break
            else:
                groups.append([g])
        parts = [groups]
    else:
        parts = set_partitions(genes)
    found = []
    for part in parts:
        blocks = sorted((sorted(b, key=germline.v_sort_key) for b in part),
                        key=lambda grp: germline.v_sort_key(grp[0]))
        costs = [group_costs(b, finder, rows) for b in blocks]
        if any(c is None for c in costs):
            continue
        found.append((min(sum(c[0] for c in costs), sum(c[1] for c in costs))
                      + ENTRY_COST * len(blocks), blocks, costs))
    if not found:
        raise DesignError("%s: no V motif for %s" % (genes[0].family_name,
                                                     [g.name for g in genes]))
    found.sort(key=lambda f: (f[0], len(f[1])))
    # the best few, and the best for each number of groups
    chosen = found[:keep]
    for n in sorted({len(f[1]) for f in found}):
        best_n = next(f for f in found if len(f[1]) == n)
        if best_n not in chosen:
            chosen.append(best_n)
    return [(blocks, costs) for _score, blocks, costs in chosen]


def table_cost(choice):
    """Cost of a choice of splits with the entries left over given, as second
    entries, to the groups that gain most by them; and those groups."""
    groups = [c for blocks, costs in choice for c in costs]
    if len(groups) > model.MAX_V_ENTRIES:
        return None, None
    gains = sorted(((c[0] - c[1], k) for k, c in enumerate(groups)), reverse=True)
    doubled = {k for gain, k in gains[:model.MAX_V_ENTRIES - len(groups)] if gain > 0}
    return sum(c[1] if k in doubled else c[0] for k, c in enumerate(groups)), doubled


def choose_splits(families, finder, rows_of):
    """One split per family, chosen together: entries are shared, so a split
    that takes an entry leaves one group fewer a second entry.  Local search
    from the splits with the fewest groups."""
    options = [family_splits(fam, finder, rows_of[k]) for k, fam in enumerate(families)]
    pick = [min(range(len(o)), key=lambda i: (len(o[i][0]), i)) for o in options]
    cost, _ = table_cost([o[i] for o, i in zip(options, pick)])
    while True:
        best = None
        for f, opts in enumerate(options):
            for i in range(len(opts)):
                if i == pick[f]:
                    continue
                trial = pick[:f] + [i] + pick[f + 1:]
                c, _ = table_cost([o[j] for o, j in zip(options, trial)])
                if c is not None and (cost is None or c < cost - 1e-12) and (
                        best is None or c < best[0]):
                    best = (c, trial)
        if best is None:
            break
        cost, pick = best
    if cost is None:
        raise DesignError("more V entries needed than the table holds (%d)" %
                          model.MAX_V_ENTRIES)
    return [options[f][i] for f, i in enumerate(pick)]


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


# --- subfamily rows ---------------------------------------------------------


@dataclass
class Row:
    motifs: tuple  # one or two (motif, 0-based start in the gene)
    positions: frozenset  # relative to the Cys codon

    @property
    def fields(self):
        m = [x for x, _ in self.motifs]
        return m[0], (m[1] if len(m) > 1 else model.NULL)


def row_candidates(a, others):
    """Rows for gene a among the other genes of its family.  A row of one motif
    is two substitutions or more from everything each other gene shows up to
    its V reference; a row of two motifs is as safe when, for every other gene,
    the two motifs' distances from it add up to two or more: a read of that
    gene then needs two errors in the right places to be named a."""
    if not others:
        return []
    lo = max(0, len(a.seq) - V_READ_MIN)
    singles, parts = [], []
    for length in SUBFAMILY_LENGTHS:
        index = []
        for b in others:
            region = b.seq[:b.cys + 1 + length]
            exact, near = NeighbourIndex(length, 0), NeighbourIndex(length, 1)
            exact.add(b.name, region)
            near.add(b.name, region)
            index.append((exact, near))
        for i in range(lo, a.cys + 3 - length + 1):
            motif = a.seq[i:i + length]
            if "N" in motif:
                continue
            dist = tuple(0 if ex.owners_near(motif) else 1 if nr.owners_near(motif) else 2
                         for ex, nr in index)
            rel = frozenset(range(i - a.cys, i - a.cys + length))
            if min(dist) == 2:
                singles.append(Row(((motif, i),), rel))
            elif length in PAIR_PART_LENGTHS and max(dist) > 0:
                parts.append(((motif, i), rel, dist))
    # for each other gene, the parts nearest the Cys (which reads cut short
    # still hold) that differ from it
    parts.sort(key=lambda p: -min(p[1]))
    keep = set()
    for k in range(len(others)):
        keep |= set([n for n, p in enumerate(parts) if p[2][k]][:TOP_PAIR_PARTS // len(others)])
    parts = [parts[n] for n in sorted(keep)]
    pairs = [Row((p[0], q[0]), p[1] | q[1]) for p, q in itertools.combinations(parts, 2)
             if not p[1] & q[1] and min(x + y for x, y in zip(p[2], q[2])) >= 2]
    return singles + pairs


_KEEP = 1.0 - RATE


def _mask(positions):
    return sum(1 << (p + 400) for p in positions)


def _subset_unions(masks):
    """(union, sign) for every subset of masks: the terms of inclusion-exclusion."""
    terms = [(0, 1)]
    for m in masks:
        terms += [(u | m, -sign) for u, sign in terms]
    return terms


def _all_broken(terms, extra=0):
    """Chance every row is broken, the rows of terms and, when extra is a
    mask, that one too."""
    if not extra:
        return sum(sign * _KEEP ** u.bit_count() for u, sign in terms)
    return sum(sign * (_KEEP ** u.bit_count() - _KEEP ** (u | extra).bit_count())
               for u, sign in terms)


def choose_rows_for_gene(a, others, limit):
    """Up to `limit` rows, each chosen to lower most the chance that a read of
    a has none of them whole (rows may overlap; the chance is exact).  Returns
    the rows and, after each, that chance (whole reads, plus CUT_WEIGHT times
    reads cut at each of CUT_BEFORE_CYS)."""
    cands = [(c, _mask(c.positions), min(c.positions)) for c in row_candidates(a, others)]
    cut_w = CUT_WEIGHT / len(CUT_BEFORE_CYS)
    chosen, costs = [], [1.0 + CUT_WEIGHT]
    while len(chosen) < limit and cands:
        # the rows a read cut at x still holds, per x
        present = [tuple(k for k, (_c, _m, f) in enumerate(chosen) if f >= -x)
                   for x in CUT_BEFORE_CYS]
        sets = {p: _subset_unions([chosen[k][1] for k in p]) for p in set(present)}
        full_terms = _subset_unions([m for _c, m, _f in chosen])
        without = {p: _all_broken(t) for p, t in sets.items()}
        best = None
        for k, (c, m, f) in enumerate(cands):
            value = _all_broken(full_terms, m)
            with_c = {}
            for x, p in zip(CUT_BEFORE_CYS, present):
                if f >= -x:
                    if p not in with_c:
                        with_c[p] = _all_broken(sets[p], m)
                    value += cut_w * with_c[p]
                else:
                    value += cut_w * without[p]
            if best is None or (value, len(c.positions)) < best[:2]:
                best = (value, len(c.positions), k)
        if best[0] > costs[-1] - 1e-7:
            break
        chosen.append(cands.pop(best[2]))
        costs.append(best[0])
    return [c for c, _m, _f in chosen], costs


class FamilyRows:
    """Subfamily rows for the entries of one family.  An entry's own genes get
    rows that tell them from each other.  A sibling whose read can reach the
    entry through one error (it is one substitution from one of the entry's V
    motifs) gets a row too, first, that tells it from the entry's genes, so
    such a read is still named right; and then a lone gene gets no NULL row
    as its default."""

    def __init__(self, family):
        self.family = family
        self.by_name = {g.name: g for g in family}
        self.cache = {}

    def rows_of(self, gene, others):
        key = (gene.name, tuple(sorted(o.name for o in others)))
        if key not in self.cache:
            self.cache[key] = choose_rows_for_gene(gene, others, MAX_ROWS_PER_GENE)
        return self.cache[key]

    def missed(self, gene, others, count):
        """Chance a read of the gene has none of its first `count` rows whole."""
        costs = self.rows_of(gene, others)[1]
        return costs[min(count, len(costs) - 1)] / (1.0 + CUT_WEIGHT)

    def plan(self, group, motifs):
        """[(gene, others, count)] in entry order, and whether a NULL row for
        a lone gene ends the entry as its default.  The siblings come first,
        so the default names only what their rows do not.  The 11 rows go
        first one to each gene, then where they lower most the share of
        reads left unnamed (or, before a default, named wrong)."""
        names = {g.name for g in group}
        reach = sorted({n for c in motifs for n in c.siblings} - names)
        default = len(group) == 1 and bool(group[0].member)
        siblings = [self.by_name[n] for n in reach]
        plan = [[s, group, 1] for s in siblings]
        if not default:
            plan += [[g, [o for o in group if o is not g] + siblings, 1] for g in group]
        for item in plan:
            item[2] = min(1, len(self.rows_of(item[0], item[1])[0]))
        space = model.MAX_SUBFAMILIES - int(default) - sum(item[2] for item in plan)
        while space > 0:
            gains = [(self.missed(g, o, n) - self.missed(g, o, n + 1), k)
                     for k, (g, o, n) in enumerate(plan) if n < len(self.rows_of(g, o)[0])]
            if not gains or max(gains)[0] <= 0:
                break
            plan[max(gains)[1]][2] += 1
            space -= 1
        return plan, default

    def cost(self, group, motifs, n_genes):
        """Share of all reads whose gene this group's entry cannot name."""
        if len(self.family) == 1:
            return 0.0
        plan, default = self.plan(group, motifs)
        if default:
            return 0.0
        names = {g.name for g in group}
        return sum(self.missed(g, o, n) for g, o, n in plan if g.name in names) / n_genes

    def entry_rows(self, group, motifs, report, name):
        if len(self.family) == 1:
            g = self.family[0]
            return [(g.member, model.NULL, model.NULL)] if g.member else []
        plan, default = self.plan(group, motifs)
        names = {g.name for g in group}
        rows = []
        for g, others, count in plan:
            chosen = self.rows_of(g, others)[0][:count]
            if not chosen and g.name in names and not default:
                report.append("%s: %s cannot be told apart from the rest of its entry; its"
                              " reads get the family name only" % (name, g.name))
            rows += [(g.member,) + r.fields for r in chosen]
        if default:
            rows.append((group[0].member, model.NULL, model.NULL))
        report.append("%s rows: %s" % (name, ", ".join(
            "%s %s" % (sfx, m1 if m2 == model.NULL else m1 + "+" + m2) for sfx, m1, m2 in rows)))
        return rows


# --- the table --------------------------------------------------------------


@dataclass
class VGroup:
    genes: list
    motifs: list  # VCand, mains first
    rows: list = None


def plan_groups(v_genes, j_genes, report):
    finder = VMotifFinder(v_genes, j_genes)
    families = group_families(v_genes)
    rows_of = [FamilyRows(fam) for fam in families]
    choice = choose_splits(families, finder, rows_of)
    _cost, doubled = table_cost(choice)
    planned = []
    for fam, rows, (blocks, costs) in zip(families, rows_of, choice):
        if len(blocks) > 1:
            report.append("%s: %d groups: %s" % (
                fam[0].family_name, len(blocks),
                "; ".join(" ".join(g.name for g in grp) for grp in blocks)))
        for grp, c in zip(blocks, costs):
            motifs = c[3] if len(planned) in doubled else c[2]
            motifs = sorted(motifs, key=lambda m: m.wrong_cost(len(v_genes)))
            planned.append(VGroup(grp, motifs, rows))
    return planned


def describe(c):
    return "%s at Cys%+d (junction %.1e%s%s)" % (
        c.motif, c.rel, c.junction, ", one base from other genes (%.1f)" % c.near if c.near else "",
        ", near an earlier copy" if c.own_near else "")


def build_v_table(v_genes, j_genes, report):
    """The V entries: one per group in family order, then the second entries.
    A second entry carries its group's name, number included, so a read has
    the same label whichever of the group's motifs it matched, and the VJ
    table counts the group in one row (the second entry's own row stays
    empty).  Returns the table and the genes of each entry's group."""
    first, second = [], []
    for grp in plan_groups(v_genes, j_genes, report):
        name = "%02d%s" % (len(first) + 1, grp.genes[0].family_name)
        rows = grp.rows.entry_rows(grp.genes, grp.motifs, report,
                                   name + " " + " ".join(g.name for g in grp.genes))
        cys = choose_cys_motifs(grp.genes)
        half = (len(grp.motifs) + 1) // 2
        alts = grp.motifs[half:] + [None] * (2 * half - len(grp.motifs))
        for k, (main, alt) in enumerate(zip(grp.motifs[:half], alts)):
            e = model.VEntry()
            e.VName = name
            # VRef is the Cys codon's first base: motif start + offset.
            e.VMotif, e.VMotifOffset = main.motif, -main.rel
            e.VAltMotif, e.VAltMotifOffset = (alt.motif, -alt.rel) if alt else (model.NULL, 0)
            e.Cdr3StartMotif, e.Cdr3StartAltMotif, e.Cdr3StartOffset = cys
            e.rows = list(rows)
            report.append("%s%s (%s): V motif %s, alternative %s" % (
                e.VName, " second entry" if k else "", " ".join(g.name for g in grp.genes),
                describe(main), describe(alt) if alt else "none"))
            (second if k else first).append((e, grp.genes))
    table = first + second
    return [e for e, _ in table], [g for _, g in table]
