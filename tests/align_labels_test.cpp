// The database labels of aligned genes, as the header's V and J fields hold
// them, and the disagreement column of --method both.

#include <gtest/gtest.h>

#include "align/airr_row.h"
#include "align/header_labels.h"

namespace norva {
namespace {

using align::GermlineGene;
using align::GermlineSet;
using align::HeaderLabels;

GermlineSet Genes() {
  GermlineSet set;
  for (const char* g : {"TRAV6-1", "TRAV6-3", "TRAV16/DV11", "TRAV99", "TRAV6-9"}) {
    set.v.push_back(GermlineGene{std::string(g) + "*01", g, "ACGT", 0});
  }
  for (const char* g : {"TRAJ17", "TRAJ2", "TRAJ90"}) {
    set.j.push_back(GermlineGene{std::string(g) + "*01", g, "ACGT", 0});
  }
  return set;
}

struct Tables {
  std::array<VEntry, 3> v{};
  std::array<JEntry, 2> j{};
  Tables() {
    // A family split over two entries, as the shipped database splits TRAV6.
    v[0].VName = "07AV06";
    v[0].SubfamilyCount = 2;
    v[0].SubfamilySuffix[0] = "-1";
    v[0].SubfamilySuffix[1] = "-4";
    v[1].VName = "08AV06";
    v[1].SubfamilyCount = 1;
    v[1].SubfamilySuffix[0] = "-3";
    v[2].VName = "21AV16";
    j[0].JName = "10AJ17";
    j[1].JName = "01AJ02";
  }
};

TEST(HeaderLabels, NameTheEntryAndSubfamilyTheMotifSearchWouldName) {
  const GermlineSet set = Genes();
  const Tables t;
  const HeaderLabels labels(set, t.v.data(), 3, t.j.data(), 2);
  EXPECT_EQ(labels.VLabel(0), "07AV06-1  ");
  EXPECT_EQ(labels.VLabel(1), "08AV06-3  ");  // the second entry of the family
  EXPECT_EQ(labels.VLabel(2), "21AV16    ");  // no member: the entry and four spaces
  EXPECT_EQ(labels.VLabel(3), "");            // a family the database lacks
  EXPECT_EQ(labels.VLabel(4), "");            // a member no entry names
  EXPECT_EQ(labels.JLabel(0), "10AJ17");
  EXPECT_EQ(labels.JLabel(1), "01AJ02");
  EXPECT_EQ(labels.JLabel(2), "");

  // A header label means the gene when it names it, or names its entry with
  // no subfamily recognised.
  EXPECT_TRUE(labels.VLabelMeans("07AV06-1  ", 0));
  EXPECT_TRUE(labels.VLabelMeans("07AV06", 0));
  EXPECT_FALSE(labels.VLabelMeans("07AV06-4", 0));
  EXPECT_FALSE(labels.VLabelMeans("07AV06", 1));
  EXPECT_FALSE(labels.VLabelMeans("", 3));
  EXPECT_TRUE(labels.JLabelMeans("10AJ17  ", 0));
}

TEST(AirrWriter, DisagreementNamesWhatDiffers) {
  const GermlineSet set = Genes();
  const Tables t;
  const HeaderLabels labels(set, t.v.data(), 3, t.j.data(), 2);
  align::AirrWriter writer(set, labels, true);
  align::ReadCall call;
  call.v.gene = 0;
  call.v_ties = {0};
  call.j.gene = 0;
  call.j_ties = {0};
  call.junction_start = 99;
  call.junction_end = 143;
  call.function = 'P';
  struct Case {
    align::MotifCall motif;
    const char* says;
  };
  const Case cases[] = {
      {{"07AV06-1", "10AJ17", 'P', 100, 144}, ""},
      {{"07AV06", "10AJ17", 'P', 100, 144}, ""},  // the entry alone: less said, not otherwise
      {{"08AV06-3", "10AJ17", 'P', 100, 144}, "v"},
      {{"", "10AJ17", 'U', 0, 144}, "v,junction,function"},
      {{"07AV06-1", "01AJ02", 'O', 100, 145}, "j,junction,function"},
      {{"07AV06-1", "10AJ17", 'T', 100, 144}, "function"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(writer.Disagreement(call, c.motif), c.says) << c.motif.v_label;
  }
  // A tie that holds the motif's gene agrees with it.
  call.v_ties = {1, 0};
  call.v.gene = 1;
  EXPECT_EQ(writer.Disagreement(call, {"07AV06-1", "10AJ17", 'P', 100, 144}), "");
}

}  // namespace
}  // namespace norva
