import os
import random
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.dirname(__file__))

import refdb_model as m  # noqa: E402


class FindApproxTest(unittest.TestCase):
    CASES = [  # seq, from, till, motif, mismatches, expected
        ("ACGTACGT", 1, 8, "GTA", 0, 3),
        ("ACGTACGT", 4, 8, "GTA", 0, 0),
        ("ACGTACGT", 1, 8, "GAA", 1, 3),
        ("ACGT", 1, 2, "GT", 0, 3),  # Till + 1 is tried
        ("AAAAACGT", 1, 8, "CGTG", 1, 6),  # runs one past the end
        ("ACGT", 3, 1, "A", 0, 0),  # From > Till + 1
        ("ACGT", 2, 5, "", 0, 2),  # empty motif
        ("ACGT", 1, 4, "acg", 0, 1),  # case is ignored on both sides
        ("acgTAC", 1, 6, "GTa", 0, 3),
        ("NNAC", 1, 4, "NA", 0, 2),  # N is an ordinary character
        ("CGT", -1, 3, "ACG", 1, 0),  # a hit at start 0 reads as not found
    ]

    def test_cases(self):
        for seq, frm, till, motif, mm, want in self.CASES:
            with self.subTest(seq=seq, frm=frm, motif=motif, mm=mm):
                self.assertEqual(m.find_approx_ref(seq, frm, till, motif, mm), want)
                self.assertEqual(m.find_approx(seq, frm, till, motif, mm), want)

    def test_fast_path_agrees_with_reference(self):
        rng = random.Random(5)
        for _ in range(4000):
            seq = "".join(rng.choice("ACGT") for _ in range(rng.randint(0, 30)))
            motif = "".join(rng.choice("ACGT") for _ in range(rng.randint(0, 6)))
            frm = rng.randint(-8, 32)
            till = rng.randint(-8, 36)
            mm = rng.choice((0, 1, 1, 2))
            self.assertEqual(m.find_approx(seq, frm, till, motif, mm),
                             m.find_approx_ref(seq, frm, till, motif, mm),
                             (seq, frm, till, motif, mm))


class DatabaseFileTest(unittest.TestCase):
    def write(self, data):
        fd, path = tempfile.mkstemp()
        os.write(fd, data)
        os.close(fd)
        self.addCleanup(os.remove, path)
        return path

    def test_integer_lines(self):
        for text, want in [("12", 12), (" -3", -3), ("+5", 5), ("007", 7), ("12 ", 0),
                           ("- 3", 0), ("", 0), ("x", 0), ("\t4", 0)]:
            with self.subTest(text=text):
                self.assertEqual(m.parse_int(text), want)

    def test_vdb_round_trip_and_cuts(self):
        e = m.VEntry("01AV01", "ACGTACGTAC", -12, m.NULL, 0, "ACCTCTGT", "ACCTC", 6,
                     [("-1", "AAACCC", m.NULL), ("-2", m.NULL, m.NULL)])
        path = self.write(b"")
        m.write_dos_lines(path, m.vdb_lines([e, e]))
        data = Path(path).read_bytes()
        self.assertTrue(data.endswith(b"----\r\n"))
        self.assertNotIn(b"\n", data.replace(b"\r\n", b""))
        self.assertEqual(m.read_vdb(path), [e, e])
        long = self.write(b"01AV01XXXXXXXX\nACGTACGTACGTAC\n3\nNULL\n0\nACGTACGTA\nNULL\n6\n0")
        got = m.read_vdb(long)[0]
        self.assertEqual((got.VName, got.VMotif, got.Cdr3StartMotif),
                         ("01AV01XXXX", "ACGTACGTACGT", "ACGTACGT"))

    def test_jdb_separator_and_trailing_empty_line(self):
        rec = b"01AJ02\nGGAAGGGACCCAA\n3\nGTGACGGTA\n16\nTTAACATTC\n"
        self.assertEqual(len(m.read_jdb(self.write(rec + b"--\r\n" + rec))), 2)
        # an empty line after the last separator starts one more record
        three = m.read_jdb(self.write(rec + b"--\n" + rec + b"--\n\n"))
        self.assertEqual(len(three), 3)
        self.assertEqual(three[2], m.JEntry())


def vdb(*entries):
    return list(entries)


class IdentifyTest(unittest.TestCase):
    def test_j_window_edges(self):
        seq = "C" * 400
        j = [m.JEntry("01AJ01", "GATTACA", 5, m.NULL, 0, "AAAAAAAAA")]
        for start, found in ((360, True), (359, False)):
            with self.subTest(start=start):
                s = seq[:start - 1] + "GATTACA" + seq[start + 6:]
                idx, ref = m.locate_j(s, j)
                self.assertEqual((idx != 0, ref), (found, start - 5 if found else 0))

    def test_first_entry_wins_and_alt_only_when_no_main(self):
        seq = "C" * 360 + "GATTACA" + "C" * 33
        j = [m.JEntry("01AJ01", "GATTAGA", 0, m.NULL, 0, ""),  # one mismatch
             m.JEntry("02AJ02", "GATTACA", 0, m.NULL, 0, ""),
             m.JEntry("03AJ03", m.NULL, 0, "GATTACA", 0, "")]
        self.assertEqual(m.locate_j(seq, j)[0], 1)
        self.assertEqual(m.locate_j(seq, [j[2], m.JEntry("x", "GATTAGA", 0, m.NULL, 0, "")])[0], 2)

    def test_v_window_ends_after_j_ref(self):
        v = [m.VEntry("01AV01", "GGGGAAAA", 0, m.NULL, 0, "", m.NULL, 1, [])]
        for start, found in ((301, True), (302, False), (221, True), (220, False)):
            with self.subTest(start=start):
                s = "C" * (start - 1) + "GGGGAAAA" + "C" * (400 - start - 7)
                self.assertEqual(m.locate_v(s, v, 300, True)[0] != 0, found)

    def test_subfamily_rows(self):
        e = m.VEntry("06AV06", rows=[("-1", "AAAA", "CCCC"), ("-2", "AAAA", m.NULL),
                                     ("-3", m.NULL, m.NULL)])
        for seq, want in (("AAAACCCCGG", "06AV06-1  "), ("AAAAGG", "06AV06-2  "),
                          ("GGGG", "06AV06-3  ")):
            with self.subTest(seq=seq):
                self.assertEqual(m.v_label(e, m.subfamily_row(seq, e, len(seq))), want)
        # a motif whose only copy starts after VRef + 1 does not count
        self.assertEqual(m.subfamily_row("GGAAAA", m.VEntry(rows=[("-1", "AAAA", m.NULL)]), 1), 0)
        self.assertEqual(m.v_label(m.VEntry("01AV01"), 0), "01AV01    ")

    def test_cdr3_ends_and_function(self):
        # V motif GGGGTTTT gives VRef 3 bases after it; Cys motif ACTGT, D = 3
        cdr3 = "TGTGCAGTGAGCTTT"  # C A V S F
        seq = "A" * 200 + "GGGGTTTT" + "AC" + cdr3 + "GGAAGCGGCACAAAACTCACTGTCC"
        v = [m.VEntry("01AV01", "GGGGTTTT", 10, m.NULL, 0, "ACTGT", m.NULL, 3, [])]
        j_end = seq.index("TTTGGAAGC") + 3  # 1-based last base of the TTT codon
        j = [m.JEntry("01AJ01", "GCACAAAACTCAC", seq.index("GCACAAAACTCAC") + 1 - j_end,
                      m.NULL, 0, "GAGCTTT")]
        j[0].Cdr3EndMotif = seq[j_end - 9:j_end]
        r = m.identify(seq, v, j)
        self.assertEqual((r.code, r.text, r.cdr3_start, r.cdr3_end), ("P", "CAVSF", 211, j_end))
        r = m.identify(seq[:215] + "G" + seq[215:], v, j)
        self.assertEqual((r.code, r.text), ("O", "CDR3 out of frame"))
        r = m.identify(seq.replace("GCAGTG", "TAGGTG"), v, j)
        self.assertEqual((r.code, r.text), ("T", "C*VSF"))
        r = m.identify(seq, v, [m.JEntry("x", "TTTTTTTTTTTTT", 0, m.NULL, 0, "")])
        self.assertEqual((r.code, r.text), ("U", "V +/- J not identifed"))
        self.assertEqual(m.identify(seq.lower(), v, j).text, "CAVSF")
        # a J reference before the V reference: the ends come the wrong way round
        back = [m.JEntry("01AJ01", j[0].JMotif, j[0].JMotifOffset + 20, m.NULL, 0,
                         seq[j_end - 29:j_end - 20])]
        r = m.identify(seq, v, back)
        self.assertEqual((r.code, r.text, r.cdr3_start, r.cdr3_end),
                         ("U", "Ends of CDR3 not found", 211, j_end - 20))

    def test_empty_motif_is_searched_and_only_null_means_none(self):
        # an empty V motif hits at the window's first base
        seq = "C" * 400
        v = [m.VEntry("01AV01", "", 3, m.NULL, 0, "", m.NULL, 1, [])]
        self.assertEqual(m.locate_v(seq, v, 0, False), (1, 221 + 3))
        self.assertEqual(m.locate_v(seq, [m.VEntry("01AV01", m.NULL, 3, m.NULL, 0)], 0, False),
                         (0, 0))
        # an empty subfamily motif is found, a NULL one needs no search
        e = m.VEntry("02AV02", rows=[("-1", "GGG", m.NULL), ("-2", "", "GGG"), ("-3", "", "")])
        self.assertEqual(m.subfamily_row(seq, e, 300), 3)

    def test_translate_codon(self):
        for codon, aa in (("ATR", "."), ("TGR", "."), ("NAC", "."), ("TAR", "*"), ("TGA", "*"),
                          ("GCN", "A"), ("-AA", "-"), ("TGC", "C"), ("gca", "A"),
                          ("tgA", "*")):
            with self.subTest(codon=codon):
                self.assertEqual(m.translate_codon(*codon), aa)


if __name__ == "__main__":
    unittest.main()
