/*
 * Checks the annotated header, a line of at most 80 characters whose fields are found by column
 * and not by counting bars. A clean header is written first, an identification is then written
 * over its fields, and the readers take single fields back out. Most cases compare the whole line,
 * so a field that moves by one column shows up at once. Short lines are tried too, since both
 * readers and writers must cope with them.
 */
#include <gtest/gtest.h>

#include <string>

#include "identify/annotated_header.h"
#include "shell/run_state.h"

namespace norva::header {
namespace {

// The name fills columns 2 to 15, Origin 17 to 24, V 26 to 35, J 37 to 44, the code 46, and the
// two numbers 48 to 51 and 53 to 56. The result text starts at 58, after these 57 characters.
constexpr std::string_view kClean = ">RUN1 SEQ00001 |mouse   |No V      |No J    |-|0   |0   |";

TEST(AnnotatedHeader, CleanHeaderLayout) {
  HeaderText h;
  WriteCleanHeader(h, "RUN1 SEQ00001", "mouse", kHeaderTemplate);
  EXPECT_EQ(h.View(), kClean);
  EXPECT_EQ(h.size(), 57u);
  EXPECT_EQ(Origin(h), "mouse   ");
  EXPECT_TRUE(HasNoV(h));
  EXPECT_TRUE(HasNoJ(h));
  EXPECT_EQ(FunctionCode(h), '-');
  EXPECT_EQ(Cdr3Start(h), 0);
  EXPECT_EQ(Cdr3End(h), 0);
  EXPECT_EQ(ResultText(h), "");

  // A short name and an empty Origin still keep every field in place.
  WriteCleanHeader(h, "AB", "", kHeaderTemplate);
  EXPECT_EQ(h.View(), ">AB            |        |No V      |No J    |-|0   |0   |");
}

TEST(AnnotatedHeader, NumberFieldsWritten) {
  // Four columns hold -999 to 9999. A value outside that range is written as 0 and therefore reads
  // back as 0, not as a cut number.
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {{45, "  45"}, {123, " 123"},  {1234, "1234"},  {0, "   0"},     {9999, "9999"},
               {-5, "  -5"}, {-999, "-999"}, {10000, "   0"}, {-1000, "   0"}, {7, "   7"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumberField(c.value).View(), c.text) << c.value;
    EXPECT_EQ(ReadNumberField(FormatNumberField(c.value).View()),
              FitsNumberField(c.value) ? c.value : 0)
        << c.value;
  }
}

TEST(AnnotatedHeader, NumberFieldsRead) {
  // Blanks around the digits are accepted, so the left-aligned 0 of a clean header reads as well
  // as a right-aligned number. A blank inside the number, a plus sign or a letter makes the whole
  // field 0.
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"0   ", 0}, {"  45", 45}, {"5   ", 5}, {"  -5", -5},  {" 12 ", 12},
               {"", 0},     {"    ", 0},  {"4 5 ", 0}, {"- 5 ", 0},   {"-   ", 0},
               {"12a ", 0}, {"+5  ", 0},  {"ab  ", 0}, {"1234", 1234}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReadNumberField(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(AnnotatedHeader, GeneNumbers) {
  std::string h = ">RUN1 SEQ00001 |mouse   |03AV09    |12AJ17  |P|  45|  89|CAV";
  EXPECT_EQ(VNumber(h), 3);
  EXPECT_EQ(JNumber(h), 12);
  EXPECT_EQ(VFamily(h), "AV09");
  EXPECT_EQ(VSubfamily(h), "    ");
  EXPECT_EQ(JGene(h), "AJ17  ");
  EXPECT_EQ(Cdr3Start(h), 45);
  EXPECT_EQ(Cdr3End(h), 89);
  EXPECT_EQ(ResultText(h), "CAV");
  // A header too short for the J number reads 0 there.
  EXPECT_EQ(JNumber(">short|header|03AV09"), 0);
  EXPECT_EQ(FunctionCode(">short"), '\0');
}

TEST(AnnotatedHeader, IdentificationWritesFieldsInOrder) {
  // An empty V or J label leaves that field as it was. The result text comes before the two
  // positions in the initialiser but after them in the line. It has columns 58 to 80, so 23 of the
  // 26 letters remain in the case that is cut.
  struct Case {
    const char* name;
    std::string before;
    Identification id;
    std::string after;
  } cases[] = {
      {"productive",
       std::string(kClean),
       {"C57BL/6 ", "03AV09b   ", "12AJ17", kProductive, "CAVSAGNKLTF", 120, 164},
       ">RUN1 SEQ00001 |C57BL/6 |03AV09b   |12AJ17  |P| 120| 164|CAVSAGNKLTF"},
      {"no J: the J field keeps what it held",
       ">RUN1 SEQ00001 |mouse   |No V      |01AJ02  |P| 120| 164|CAV",
       {"--------", "03AV09    ", "", kUnidentified, kNotIdentifiedText, 97, 0},
       ">RUN1 SEQ00001 |--------|03AV09    |01AJ02  |U|  97|   0|V +/- J not identifed"},
      {"an earlier result text is replaced",
       std::string(kClean) + "OLD TEXT",
       {"mouse   ", "", "", kOutOfFrame, kOutOfFrameText, 120, 165},
       std::string(kClean.substr(0, 45)) + "O| 120| 165|CDR3 out of frame"},
      {"a short header is completed from the template",
       ">ABC",
       {"x", "", "", kUnidentified, kNotIdentifiedText, 0, 0},
       ">ABC-----------|x       |No V      |No J    |U|   0|   0|V +/- J not identifed"},
      {"the line is cut at 80",
       std::string(kClean),
       {"mouse   ", "", "", kProductive, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, 78},
       std::string(kClean.substr(0, 45)) + "P|   1|  78|ABCDEFGHIJKLMNOPQRSTUVW"},
      {"positions that do not fit are written as 0",
       std::string(kClean),
       {"mouse   ", "", "", kUnidentified, kEndsNotFoundText, 10002, 10050},
       std::string(kClean.substr(0, 45)) + "U|   0|   0|Ends of CDR3 not found"},
  };
  for (const Case& c : cases) {
    HeaderText h(c.before);
    WriteIdentification(h, kHeaderTemplate, c.id);
    EXPECT_EQ(h.View(), c.after) << c.name;
    EXPECT_LE(h.size(), 80u) << c.name;
  }
}

TEST(AnnotatedHeader, PutFieldLengthensShortHeader) {
  HeaderText h(">AB");
  // Columns 4 and 5 are filled with blanks so that XY lands at column 6.
  PutField(h, 6, "XY");
  EXPECT_EQ(h.View(), ">AB  XY");
  // Only columns 79 and 80 are left, so 12 is kept and 34 is dropped.
  PutField(h, 79, "1234");
  EXPECT_EQ(h.size(), 80u);
  EXPECT_EQ(h.View().substr(78), "12");
  EXPECT_EQ(Field(">AB", 3, 4), "B");
  EXPECT_EQ(Field(">AB", 4, 4), "");
}

}  // namespace
}  // namespace norva::header
