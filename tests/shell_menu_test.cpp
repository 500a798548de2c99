/*
 * Checks the text-mode shell by running its screens against a scripted console. Keys are queued
 * first, the function under test runs until it accepts one, and then the screen, the run state and
 * the recorded sounds are compared. The script has to be complete before the call, since the menu
 * and the prompts return only on a key they accept. Screens that are cleared before returning are
 * checked through the snapshots taken at each wait for a key. The last test drives the text screen
 * directly, without a script.
 */
#include <gtest/gtest.h>

#include "app/startup.h"
#include "platform/scripted.h"
#include "shell/console.h"
#include "shell/prompts.h"
#include "support/harness.h"

namespace norva {
namespace {

using test::Rig;

TEST(TitleScreen, TextsAtTheirPlacesAndOnlyEnterGoesOn) {
  Rig rig;
  // Has to be on before the call: the title is gone when ResetRunState returns, and only the
  // snapshots still show it.
  rig.keys.RecordWaits(true);
  rig.keys.Esc().Type("x").Enter();
  ResetRunState(*rig.m, *rig.s);
  const auto& waits = rig.keys.WaitScreens();
  // One wait for each key, of which only the third, Enter, ends the title.
  ASSERT_EQ(waits.size(), 3u) << "Esc and x are ignored";
  rig.m->Screen().Clear();
  // The screen as it stood while the title waited.
  std::vector<std::string> rows;
  std::string screen = waits[0];
  std::size_t start = 0;
  for (std::size_t nl; (nl = screen.find('\n', start)) != std::string::npos; start = nl + 1) {
    rows.push_back(screen.substr(start, nl - start));
  }
  // The last row has no line end after it, so the loop leaves it over.
  rows.push_back(screen.substr(start));
  // The rows count from 0 here, so index 9 is the screen's tenth row.
  EXPECT_EQ(rows[9], std::string(19, ' ') + "NORVA VDJ Sequence Analysis Program");
  EXPECT_EQ(rows[17], std::string(27, ' ') + "Version 1.0 (Beta), Feb, 2014");
  EXPECT_EQ(rows[19], std::string(24, ' ') + "Press <Enter> to continue");
  // These are screen rows counted from 1, hence the r - 1.
  for (int r : {12, 13, 14, 15, 16}) {
    EXPECT_FALSE(rows[r - 1].empty()) << "credit line on row " << r;
  }
  EXPECT_EQ(rows[11].find_first_not_of(' '), 25u);
  EXPECT_EQ(rows[12].find_first_not_of(' '), 21u);
  // The credit about Esc says only what is true: the title itself ignored it above.
  EXPECT_EQ(rows[15], std::string(27, ' ') + "Esc quits at the main menu");
  EXPECT_EQ(rig.s->HeaderTemplate.View(),
            "---------------|No Orig.|No V      |No J    |-|0   |0   |");
  // The field widths are 15, 8, 10, 8, 1, 4 and 4, which makes 50, and each of the seven is
  // followed by a bar.
  EXPECT_EQ(rig.s->HeaderTemplate.size(), 57u);
  EXPECT_EQ(rig.s->ChainChoice, 27);
  EXPECT_EQ(rig.Screen(), std::string(24, '\n')) << "cleared on the way out";
}

// Each case types its keys into a fresh rig and expects the menu to pass over the refused ones and
// return on the first it accepts. Esc is accepted too: it is stored as key 27 and also sets the
// quit request.
TEST(MainMenu, KeyFilter) {
  struct Case {
    const char* keys;
    char want;
    bool quit;
  } cases[] = {
      {"1", '1', false},  {"5", '5', false},     {"$", '$', false},
      {"X", 'X', false},  {"x6a0X", 'X', false},  // small x and other keys are ignored
      {"\x1b", 27, true}, {"q\x1b", 27, true},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.keys.Type(c.keys);
    MainMenu(*rig.m, *rig.s);
    EXPECT_EQ(rig.s->MenuKey, c.want) << c.keys;
    EXPECT_EQ(rig.s->QuitRequested, c.quit) << c.keys;
    // The menu must have read every key up to the accepted one, which is last in each script.
    EXPECT_TRUE(rig.keys.ScriptEmpty()) << c.keys;
    EXPECT_EQ(rig.keys.BeepCount(), 0) << "refused keys make no sound";
  }
}

TEST(MainMenu, DrawnOnAClearedScreenWithTheCursorBelow) {
  Rig rig;
  rig.keys.RecordWaits(true);
  // Text already on the screen, which the snapshot below must not show.
  rig.m->Write("left over");
  rig.keys.Key('1');
  MainMenu(*rig.m, *rig.s);
  // The seven menu lines hold six line ends; with the 18 added that makes 24, the whole of a
  // 25-row screen.
  EXPECT_EQ(rig.keys.WaitScreens().at(0),
            "Options\n1. Clean Up the Sequences (DO THIS FIRST!!).\n"
            "2. Identify V, J and CDR3 for Each Sequence (DO THIS THIRD!!).\n"
            "3. Extract a Subset of Sequences.\n4. Convert Fasta file to Excel file.\n"
            "5. Create a summary VJ Excel Table.\n<ESC>. Quit." +
                std::string(18, '\n'));
  EXPECT_EQ(rig.m->WhereY(), 1) << "cleared again before the operation";
}

TEST(WaitEnterOrEsc, ReturnsOnlyEnterOrEsc) {
  for (const char* keys : {"a\r", "zz\x1b"}) {
    Rig rig;
    rig.keys.Type(keys);
    char key = 0;
    WaitEnterOrEsc(*rig.m, key);
    // The last key of each script is the one accepted; the letters before it must not be returned.
    EXPECT_EQ(key, keys[std::string(keys).size() - 1]);
    EXPECT_EQ(rig.Row(1), "Press <Enter> to continue or <Esc> to return to Main menu.");
  }
}

TEST(ConsoleHelpers, PeekLeavesTheKeyAndReportsExtendedKeys) {
  Rig rig;
  char ch = 0;
  // Starts as true so that the check below proves PeekKey sets it even when no key is there.
  bool ext = true;
  EXPECT_FALSE(PeekKey(*rig.m, ch, ext));
  EXPECT_EQ(static_cast<uint8_t>(ch), 255);
  EXPECT_FALSE(ext);
  // An extended key arrives as two codes, 0 and then its own, 72 (0x48) for Up. The plain key 255
  // behind it has the same value that PeekKey gives for no key.
  rig.keys.Up().Key(255);
  rig.m->WaitForKey();
  // Peeking twice with the same result shows that the key was not taken; the two reads below then
  // still get both of its codes.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PeekKey(*rig.m, ch, ext));
    EXPECT_EQ(ch, 0x48);
    EXPECT_TRUE(ext);
  }
  EXPECT_EQ(rig.m->ReadKey(), 0);
  EXPECT_EQ(rig.m->ReadKey(), 72);
  rig.m->WaitForKey();
  // A key of code 255 is a key, not "none".
  EXPECT_TRUE(PeekKey(*rig.m, ch, ext));
  EXPECT_EQ(static_cast<uint8_t>(ch), 255);
}

TEST(ConsoleHelpers, DisplayKindAndCursor) {
  // A VGA or EGA adapter gives 2 whatever the mode, even 7. For the other adapters the mode
  // decides: 7 gives 0, and 3 gives 1.
  struct Case {
    Adapter adapter;
    uint8_t mode;
    uint8_t want;
  } cases[] = {{Adapter::kVga, 7, 2},
               {Adapter::kEga, 3, 2},
               {Adapter::kCga, 3, 1},
               {Adapter::kOther, 7, 0},
               {Adapter::kOther, 3, 1}};
  for (const Case& c : cases) {
    Rig rig;
    rig.keys.SetAdapter(c.adapter);
    rig.keys.SetVideoMode(c.mode);
    EXPECT_EQ(DisplayKind(*rig.m), c.want);
  }
  Rig rig;
  CursorOff(*rig.m);
  EXPECT_FALSE(rig.m->Screen().CursorVisible());
  CursorOn(*rig.m);
  EXPECT_TRUE(rig.m->Screen().CursorVisible());
  Beep(*rig.m);
  ASSERT_EQ(rig.keys.Sounds().size(), 1u);
  EXPECT_EQ(rig.keys.Sounds()[0].hz, 100);
  EXPECT_EQ(rig.keys.Sounds()[0].ms, 100);
}

TEST(TextScreen, WrapsAndScrollsAtTheBottom) {
  TextScreen screen(25);
  for (int i = 1; i <= 26; ++i) {
    screen.Write("line " + std::to_string(i));
    screen.NewLine();
  }
  EXPECT_EQ(screen.RowText(1).substr(0, 6), "line 3");
  EXPECT_EQ(screen.RowText(24).substr(0, 7), "line 26");
  screen.Clear();
  screen.Write(std::string(85, 'a'));
  // A row holds 80 characters, so five of the 85 wrap and the cursor stands at column 6 of row 2.
  EXPECT_EQ(screen.WhereX(), 6);
  EXPECT_EQ(screen.WhereY(), 2);
  screen.SetTextColor(14);
  screen.Write("y");
  EXPECT_EQ(screen.AttrAt(6, 2), 0x0E);
  // Colours above 15 blink, the Blink constant (128) included; the background stays.
  screen.SetAttr(0x17);
  // From 0x17 the background 1 is kept: 4 + 128 and 20 (16 + 4) both give 0x80 + 0x10 + 4 = 0x94.
  // Colour 15 comes last to show that the blink bit is cleared again, giving 0x1F.
  for (auto [colour, attr] : {std::pair{4 + 128, 0x94}, std::pair{20, 0x94}, std::pair{15, 0x1F}}) {
    screen.SetTextColor(static_cast<uint8_t>(colour));
    EXPECT_EQ(screen.Attr(), attr) << colour;
  }
}

}  // namespace
}  // namespace norva
