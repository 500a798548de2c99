"""Helpers shared by the database generator's V and J parts: the read shapes
the database is planned for, distance searches over germline bases."""

import itertools


# Read shapes the database must cope with.  N additions and trims are set
# wider than typical mouse TRA junctions so real reads keep a margin.
DESIGN_MAX_N = 20  # bases added between V and J
DESIGN_MAX_V_TRIM = 8  # bases removed from the V's 3' end
DESIGN_MAX_J_TRIM = 12  # bases removed from the J's 5' end
V_READ_MIN = 200  # whole reads hold at least the last 200 bases of the V
RATE = 0.01  # substitution rate the motifs are weighed at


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
