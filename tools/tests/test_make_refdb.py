import contextlib
import io
import os
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.dirname(__file__))

import fixtures  # noqa: E402
import make_refdb  # noqa: E402
import refdb_model as m  # noqa: E402
import simulate_reads as sim  # noqa: E402
import vdesign  # noqa: E402
import germline  # noqa: E402


class MakeRefdbTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.paths, self.seqs = fixtures.write_germline(self.dir.name)
        self.vdb = os.path.join(self.dir.name, "T.VDB")
        self.jdb = os.path.join(self.dir.name, "T.JDB")

    def run_tool(self, *paths):
        out = io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            rc = make_refdb.main(list(paths or self.paths) + [self.vdb, self.jdb])
        return rc, out.getvalue()

    def test_writes_dos_files_that_load(self):
        rc, out = self.run_tool()
        self.assertEqual(rc, 0, out)
        for path in (self.vdb, self.jdb):
            data = Path(path).read_bytes()
            self.assertTrue(data.endswith(b"\r\n"))
            self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), path)
        vt, jt = m.read_vdb(self.vdb), m.read_jdb(self.jdb)
        # entries are numbered in file order; with room to spare every family
        # gets a second entry for two more V motifs, at the end, under the
        # first one's name and number
        self.assertEqual([e.VName for e in vt],
                         ["01AV01", "02AV02", "03AV03", "01AV01", "02AV02", "03AV03"])
        self.assertEqual([e.JName for e in jt], ["01AJ05", "02AJ12", "03AJ31"])
        motifs = [(e.VMotif, e.VAltMotif) for e in vt]
        self.assertEqual(len({x for pair in motifs for x in pair}), 12, motifs)
        for a, b in zip(vt[:3], vt[3:]):
            self.assertEqual((a.rows, a.Cdr3StartMotif), (b.rows, b.Cdr3StartMotif))
        # the two TRAV2 genes share entries and are told apart by rows; none is
        # a default that would name a gene whose rows were not seen
        self.assertEqual(sorted({r[0] for r in vt[1].rows}), ["-1", "-2"])
        self.assertNotIn(m.NULL, [r[1] for r in vt[1].rows])
        self.assertEqual(vt[0].rows, [])
        for e in vt:
            self.assertLessEqual(len(e.VMotif), 12)
            self.assertLessEqual(len(e.Cdr3StartMotif), 8)
            self.assertLessEqual(len(e.rows), m.MAX_SUBFAMILIES)
        for e in jt:
            self.assertEqual(len(e.JMotif), 13)
            self.assertEqual(len(e.Cdr3EndMotif), 9)
        genes = Path(self.dir.name, "T.GEN").read_bytes().decode().split("\r\n")
        self.assertIn("02AV02-1\tTRAV2-1", genes)
        self.assertIn("02AV02\tTRAV2-1,TRAV2-2", genes)  # no row found
        self.assertIn("01AV01\tTRAV1", genes)
        self.assertIn("02AJ12\tTRAJ12", genes)

    def test_reads_cut_inside_the_v_never_get_another_genes_name(self):
        # The TRAV2 genes differ only more than 40 bases before the Cys codon:
        # a read that starts after their differences is named by family alone.
        self.assertEqual(self.run_tool()[0], 0)
        vt, jt = m.read_vdb(self.vdb), m.read_jdb(self.jdb)
        v_genes = germline.load_v_genes(self.paths[0], self.paths[1])
        j_genes = germline.load_j_genes(self.paths[2], self.paths[3])
        named = 0
        for read in sim.simulate(v_genes, j_genes, 300,
                                 sim.Options(seed=6, v_start_min=150, v_start_max=205)):
            label = m.identify(read.seq, vt, jt).v_label[2:].rstrip()
            with self.subTest(read=read.read_id, v=read.v.name, start=read.cdr3_start):
                self.assertIn(label, (read.v.label, read.v.family_name))
                named += label == read.v.label
        self.assertGreater(named, 150)

    def test_tables_identify_simulated_reads(self):
        self.assertEqual(self.run_tool()[0], 0)
        vt, jt = m.read_vdb(self.vdb), m.read_jdb(self.jdb)
        v_genes = germline.load_v_genes(self.paths[0], self.paths[1])
        j_genes = germline.load_j_genes(self.paths[2], self.paths[3])
        for read in sim.simulate(v_genes, j_genes, 300, sim.Options(seed=4)):
            r = m.identify(read.seq, vt, jt)
            with self.subTest(read=read.read_id, v=read.v.name, j=read.j.name):
                self.assertEqual(r.v_label[2:].rstrip(), read.v.label)
                self.assertEqual(r.j_label[2:], read.j.label)
                self.assertEqual((r.cdr3_start, r.cdr3_end), (read.cdr3_start, read.cdr3_end))
                if read.function != "O":
                    self.assertEqual(r.text, read.junction_aa)

    def test_bad_anchor_is_refused(self):
        with open(self.paths[1], "a") as f:
            f.write("TRAV1,10,C,F\n")  # a later line overrides: no Cys codon there
        rc, out = self.run_tool()
        self.assertEqual(rc, 1)
        self.assertIn("TRAV1", out)
        self.assertFalse(os.path.exists(self.vdb))


class WeighingTest(unittest.TestCase):
    def test_chance_that_every_motif_is_broken(self):
        q = 1 - vdesign.RATE
        a, b = frozenset(range(0, 9)), frozenset(range(20, 29))
        overlap = frozenset(range(5, 14))
        for sets, want in (([], 1.0), ([a], 1 - q ** 9), ([a, a], 1 - q ** 9),
                           ([a, b], (1 - q ** 9) ** 2),
                           ([a, overlap], 1 - 2 * q ** 9 + q ** 14)):
            with self.subTest(sets=[sorted(s) for s in sets]):
                self.assertAlmostEqual(vdesign.p_all_broken(sets), want, places=12)


if __name__ == "__main__":
    unittest.main()
