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
import gene_table  # noqa: E402
import refdb_model as m  # noqa: E402


def v_entry(name, suffixes):
    e = m.VEntry(VName=name)
    e.rows = [(s, m.NULL, m.NULL) for s in suffixes]
    return e


class GeneTableTest(unittest.TestCase):
    """Labels to IMGT genes, from hand-made tables, so the rule is tested
    whatever motifs a generator chooses."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.paths, _ = fixtures.write_germline(
            self.dir.name, v_names=("TRAV1", "TRAV2-1", "TRAV2-2/DV5", "TRAV3-1", "TRAV3-4"))
        self.vdb = os.path.join(self.dir.name, "T.VDB")
        self.jdb = os.path.join(self.dir.name, "T.JDB")
        self.out = os.path.join(self.dir.name, "T.GEN")

    def write(self, vtable, jtable):
        m.write_dos_lines(self.vdb, m.vdb_lines(vtable))
        m.write_dos_lines(self.jdb, m.jdb_lines(jtable))
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            rc = gene_table.main(list(self.paths) + [self.vdb, self.jdb, self.out])
        return rc, err.getvalue()

    def table(self):
        data = Path(self.out).read_bytes()
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "DOS text")
        rows = [line.split("\t") for line in data.decode().splitlines() if not line.startswith("#")]
        return dict(rows)

    def test_every_label_of_a_split_family_and_of_a_group(self):
        rc, err = self.write(
            [v_entry("01AV01", []), v_entry("02AV02", ["-2", "-1"]),
             v_entry("03AV03", ["-4"]), v_entry("04AV03", ["-1"])],
            [m.JEntry(JName="01AJ05"), m.JEntry(JName="02AJ12"), m.JEntry(JName="03AJ31")])
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.table(), {
            "01AV01": "TRAV1",
            "02AV02": "TRAV2-1,TRAV2-2/DV5",  # the entry alone: its genes in order
            "02AV02-2": "TRAV2-2/DV5",
            "02AV02-1": "TRAV2-1",
            "03AV03": "TRAV3-4",  # one family over two entries
            "03AV03-4": "TRAV3-4",
            "04AV03": "TRAV3-1",
            "04AV03-1": "TRAV3-1",
            "01AJ05": "TRAJ5",
            "02AJ12": "TRAJ12",
            "03AJ31": "TRAJ31",
        })

    def test_a_label_without_its_gene_is_an_error(self):
        for vtable, jtable, says in [
            ([v_entry("01AV09", [])], [m.JEntry(JName="01AJ05")], "no germline gene"),
            ([v_entry("01AV02", ["-7"])], [m.JEntry(JName="01AJ05")], "row '-7'"),
            ([v_entry("01AV01", [])], [m.JEntry(JName="01AJ99")], "01AJ99"),
            ([v_entry("TRAV1", [])], [m.JEntry(JName="01AJ05")], "NNAVff"),
        ]:
            rc, err = self.write(vtable, jtable)
            self.assertEqual(rc, 1)
            self.assertIn(says, err)


if __name__ == "__main__":
    unittest.main()
