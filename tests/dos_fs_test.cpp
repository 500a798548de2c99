#include "platform/dos_fs.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "support/harness.h"

namespace norva {
namespace {

using test::ScratchDir;

// DOS name -> host name of every entry of a host directory.
std::map<std::string, std::string> NamesOf(const std::string& host_dir) {
  std::map<std::string, std::string> out;
  for (const DosDirEntry& e : DosFs::ListHostDir(host_dir)) {
    out[e.name] = e.host_name;
  }
  return out;
}

// Every entry FindFirst/FindNext give for a mask path, as "NAME:attr" words.
std::string Find(DosFs& fs, std::string_view mask_path, uint8_t mask) {
  DosSearch search;
  DosDirEntry e;
  std::vector<std::string> words;
  for (int err = fs.FindFirst(mask_path, mask, search, e); err == 0; err = fs.FindNext(search, e)) {
    char attr[8];
    std::snprintf(attr, sizeof attr, ":%02X", e.attr);
    words.push_back(e.name + attr);
  }
  // Host order is no promise, but "." and ".." come first.
  auto named =
      std::find_if(words.begin(), words.end(), [](const std::string& w) { return w[0] != '.'; });
  std::sort(named, words.end());
  std::string out;
  for (const std::string& w : words) {
    out += (out.empty() ? "" : " ") + w;
  }
  return out;
}

TEST(DosNames, ValidNamesUpperCasedOthersAliased) {
  ScratchDir dir;
  for (const char* name : {"run1.fa", "README", "readme", "Long File Name.fasta", "a.b.c", "abc.",
                           "My File.txt", "MYFILE~1.TXT", "+++.x", "ab+c.fa", "ok.seq"}) {
    dir.Write(name, "x");
  }
  std::map<std::string, std::string> want = {
      {"RUN1.FA", "run1.fa"},
      {"README", "README"},    // the first in byte order keeps the name
      {"README~1", "readme"},  // its twin in another case gets an alias
      {"LONGFI~1.FAS", "Long File Name.fasta"},
      {"AB~1.C", "a.b.c"},  // base before the last dot, last extension
      {"ABC~1", "abc."},
      {"MYFILE~1.TXT", "MYFILE~1.TXT"},  // a valid name is never taken by an alias
      {"MYFILE~2.TXT", "My File.txt"},
      {"_~1.X", "+++.x"},
      {"ABC~1.FA", "ab+c.fa"},
      {"OK.SEQ", "ok.seq"},
  };
  EXPECT_EQ(NamesOf(dir.Path()), want);
  EXPECT_EQ(NamesOf(dir.Path()), want) << "the same listing gives the same aliases";
}

TEST(DosNames, AnAliasKeepsNamingTheSameEntryWhenSiblingsComeAndGo) {
  // A working directory chosen under an alias must not move to a sibling that
  // sorts before it and appears later in the session.
  ScratchDir dir;
  dir.MakeDir("experiment_b");
  dir.Write("experiment_b/RUN.FA", "x");
  DosFs fs(dir.Path(), dir.Path());
  ASSERT_EQ(fs.ChangeDir("C:\\EXPERI~1"), 0);
  dir.MakeDir("experiment_a");
  dir.Write("EXPERI~2", "a file whose own name is the next alias");
  std::string host;
  ASSERT_EQ(fs.ResolveExisting("C:\\EXPERI~1\\RUN.FA", host), 0);
  EXPECT_EQ(host, dir.At("experiment_b/RUN.FA"));
  EXPECT_EQ(fs.CurrentDir(), "C:\\EXPERI~1");
  DosSearch search;
  DosDirEntry e;
  std::map<std::string, std::string> names;
  for (int err = fs.FindFirst("C:\\*.*", attr::kAny, search, e); err == 0;
       err = fs.FindNext(search, e)) {
    names[e.name] = e.host_name;
  }
  EXPECT_EQ(names["EXPERI~1"], "experiment_b");
  EXPECT_EQ(names["EXPERI~2"], "EXPERI~2");
  EXPECT_EQ(names["EXPERI~3"], "experiment_a");
}

TEST(DosNames, Valid83) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"A", true},         {"ABCDEFGH.ABC", true}, {"abc.fa", true}, {"ABCDEFGHI", false},
      {"ABC.ABCD", false}, {".FA", false},         {"ABC.", false},  {"A.B.C", false},
      {"A B", false},      {"A+B", false},         {"~1", true},     {"", false},
      {"\x82.FA", true},  // CP437 letters above 127 are name characters
      {"\xff", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosFs::IsValid83(c.name), c.valid) << c.name;
  }
}

TEST(DosNames, NonAsciiHostNamesMeetTheProgramInCp437) {
  // café.fa on the host is CAF\x82.FA to the program, and a name the program
  // spells with a CP437 letter is created as its UTF-8 form.
  ScratchDir dir;
  dir.Write("caf\xc3\xa9.fa", "x");
  dir.Write("\xe4\xb8\xad.fa", "y");  // no CP437 glyph: an alias
  DosFs fs(dir.Path(), dir.Path());
  std::string host;
  ASSERT_EQ(fs.ResolveExisting("CAF\x82.FA", host), 0);
  EXPECT_EQ(host, dir.At("caf\xc3\xa9.fa"));
  ASSERT_EQ(fs.ResolveForCreate("\x8e"
                                "BC.FA",
                                host),
            0);
  EXPECT_EQ(host, dir.At("\xc3\x84"
                         "BC.FA"));
  std::vector<DosDirEntry> entries = DosFs::ListHostDir(dir.Path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "CAF\x82.FA");
  EXPECT_EQ(entries[1].name, "_~1.FA");
}

TEST(DosNames, WildcardMatch) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.FA", "RUN1.FA", true},
      {"*.fa", "RUN1.FA", true},
      {"*.FA", "RUN1.FAS", false},
      {"*.FA", "README", false},
      {"*.*", "README", true},
      {"*.*", "A.B", true},
      {"*", "README", true},
      {"*", "A.FA", false},
      {"R?N1.FA", "RUN1.FA", true},
      {"RUN?.FA", "RUN.FA", true},
      {"R*X.FA", "RUN1.FA", true},
      {"RUN1.*", "RUN1.FA", true},
      {"RUN1.F?", "RUN1.F", true},
      {"ABC.FA", "ABD.FA", false},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.FA", ".", false},
      {"*", "..", true},
      {"?", ".", true},
      {"??", "..", true},
      {"A*", "AB~1.C", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosFs::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST(DosAttributes, DirectoryArchiveReadOnlyHidden) {
  ScratchDir dir;
  dir.MakeDir("WORK/SUB");
  dir.MakeDir("WORK/.cache");
  dir.Write("WORK/A.FA", "x");
  dir.Write("WORK/RO.FA", "x");
  dir.Write("WORK/.secret.fa", "x");
  ::chmod(dir.At("WORK/RO.FA").c_str(), 0444);
  dir.MakeDir("WORK/LOCKED");
  ::chmod(dir.At("WORK/LOCKED").c_str(), 0555);
  std::map<std::string, uint8_t> got;
  for (const DosDirEntry& e : DosFs::ListHostDir(dir.At("WORK"))) {
    got[e.host_name] = e.attr;
  }
  // Read-only follows the owner-write bit, whoever runs the program.
  std::map<std::string, uint8_t> want = {{"A.FA", 0x20}, {"RO.FA", 0x21},  {".secret.fa", 0x22},
                                         {"SUB", 0x10},  {".cache", 0x12}, {"LOCKED", 0x11}};
  EXPECT_EQ(got, want);
}

TEST(DosSearchTest, AttributeMasksAndDotEntries) {
  ScratchDir dir;
  dir.MakeDir("WORK/SUB");
  dir.MakeDir("WORK/.git");
  dir.Write("WORK/a.fa", "x");
  dir.Write("WORK/RO.FA", "x");
  dir.Write("WORK/.h.fa", "x");
  dir.Write("TOP.FA", "x");
  ::chmod(dir.At("WORK/RO.FA").c_str(), 0444);
  DosFs fs(dir.Path(), dir.At("WORK"));
  struct Case {
    const char* mask_path;
    uint8_t mask;
    const char* want;
  } cases[] = {
      // Normal files always match; read-only does not filter.
      {"*.FA", 0x00, "A.FA:20 RO.FA:21"},
      {"*.FA", attr::kHidden, "A.FA:20 H~1.FA:22 RO.FA:21"},
      {"*.*", attr::kDirectory, ". :10 .. :10 A.FA:20 RO.FA:21 SUB:10"},
      {"*.*", attr::kAny, ". :10 .. :10 A.FA:20 GIT~1:12 H~1.FA:22 RO.FA:21 SUB:10"},
      {"C:\\WORK\\*.FA", 0x00, "A.FA:20 RO.FA:21"},
      {"c:\\work\\A.*", 0x00, "A.FA:20"},
      {"C:\\*.*", attr::kAny, "TOP.FA:20 WORK:10"},  // no dot entries at the root
      {"\\*.FA", 0x00, "TOP.FA:20"},
      {"C:\\NONE\\*.*", attr::kAny, ""},
      {"D:\\*.*", attr::kAny, ""},
      {"*.TXT", attr::kAny, ""},
  };
  for (const Case& c : cases) {
    std::string got = Find(fs, c.mask_path, c.mask);
    // "." and ".." print as ". " and ".. " for a readable table.
    std::string want = c.want;
    for (std::size_t at; (at = want.find(" :")) != std::string::npos;) {
      want.erase(at, 1);
    }
    EXPECT_EQ(got, want) << c.mask_path << " mask " << int(c.mask);
  }
}

TEST(DosSearchTest, ErrorNumbers) {
  ScratchDir dir;
  dir.Write("A.FA", "x");
  DosFs fs(dir.Path(), dir.Path());
  DosSearch search;
  DosDirEntry e;
  EXPECT_EQ(fs.FindFirst("*.FA", 0, search, e), 0);
  EXPECT_EQ(fs.FindNext(search, e), kErrNoMoreFiles);
  EXPECT_EQ(fs.FindFirst("*.TXT", 0, search, e), kErrNoMoreFiles);
  EXPECT_EQ(fs.FindFirst("C:\\NONE\\*.*", 0, search, e), kErrPathNotFound);
}

TEST(DosSearchTest, UnreadableDirectoryListsNothing) {
  ScratchDir dir;
  dir.Write("SHUT/A.FA", "x");
  ::chmod(dir.At("SHUT").c_str(), 0);
  if (DIR* d = ::opendir(dir.At("SHUT").c_str())) {
    ::closedir(d);
    ::chmod(dir.At("SHUT").c_str(), 0755);
    GTEST_SKIP() << "this user reads any directory";
  }
  DosFs fs(dir.Path(), dir.Path());
  EXPECT_EQ(Find(fs, "C:\\SHUT\\*.*", attr::kAny), ".:10 ..:10");
  EXPECT_EQ(Find(fs, "C:\\SHUT\\*.FA", 0), "");
  ::chmod(dir.At("SHUT").c_str(), 0755);
}

TEST(DosPaths, ResolveExistingByNameAliasAnyCase) {
  ScratchDir dir;
  dir.Write("Data Sets/run1.fa", "x");
  dir.Write("Data Sets/Long Name.fasta", "x");
  dir.MakeDir("work");
  DosFs fs(dir.Path(), dir.At("work"));
  EXPECT_EQ(fs.CurrentDir(), "C:\\WORK");
  struct Case {
    const char* path;
    int err;
    const char* host;  // below the scratch directory
  } cases[] = {
      {"C:\\DATASE~1\\RUN1.FA", 0, "Data Sets/run1.fa"},
      {"c:\\datase~1\\run1.fa", 0, "Data Sets/run1.fa"},
      {"\\DATASE~1\\LONGNA~1.FAS", 0, "Data Sets/Long Name.fasta"},
      {"C:\\Data Sets\\Run1.FA", 0, "Data Sets/run1.fa"},  // the host name in any case
      {"..\\DATASE~1\\RUN1.FA", 0, "Data Sets/run1.fa"},
      {"C:\\DATASE~1\\RUN2.FA", kErrFileNotFound, ""},
      {"C:\\NONE\\RUN1.FA", kErrPathNotFound, ""},
      {"C:\\DATASE~1", kErrAccessDenied, ""},
      {"C:\\DATASE~1\\RUN1.FA\\", kErrPathNotFound, ""},  // a file is no directory
      {"D:\\RUN1.FA", kErrPathNotFound, ""},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(fs.ResolveExisting(c.path, host), c.err) << c.path;
    if (c.err == 0) {
      EXPECT_EQ(host, dir.At(c.host)) << c.path;
    }
  }
}

TEST(DosPaths, CreateRules) {
  ScratchDir dir;
  dir.Write("WORK/old.fa", "x");
  dir.Write("WORK/Long Name.fa", "x");
  dir.Write("WORK/LOCKED.FA", "x");
  ::chmod(dir.At("WORK/LOCKED.FA").c_str(), 0444);
  dir.MakeDir("WORK/SUB");
  DosFs fs(dir.Path(), dir.At("WORK"));
  struct Case {
    const char* path;
    int err;
    const char* host;
  } cases[] = {
      {"NEW.FA", 0, "WORK/NEW.FA"},  // as the program spells it
      {"C:\\WORK\\New.Fa", 0, "WORK/New.Fa"},
      {"OLD.FA", 0, "WORK/old.fa"},             // the entry in another case is replaced
      {"LONGNA~1.FA", 0, "WORK/Long Name.fa"},  // and so is one named by its alias
      {"LOCKED.FA", kErrAccessDenied, ""},      // read-only stays as it is
      {"SUB", kErrAccessDenied, ""},
      {"C:\\NONE\\X.FA", kErrPathNotFound, ""},
      {"C:\\WORK\\", kErrPathNotFound, ""},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(fs.ResolveForCreate(c.path, host), c.err) << c.path;
    if (c.err == 0) {
      EXPECT_EQ(host, dir.At(c.host)) << c.path;
    }
  }
}

TEST(DosPaths, ChangeDirTakesDosNamesAndOnlyDriveC) {
  ScratchDir dir;
  dir.MakeDir("work/My Data");
  DosFs fs(dir.Path(), dir.Path());
  EXPECT_EQ(fs.CurrentDir(), "C:\\");
  struct Case {
    const char* path;
    int err;
    const char* after;
  } cases[] = {
      {"c:\\work", 0, "C:\\WORK"},
      {"MYDATA~1", 0, "C:\\WORK\\MYDATA~1"},
      {"..", 0, "C:\\WORK"},
      {"\\", 0, "C:\\"},
      {"C:\\NONE", kErrPathNotFound, "C:\\"},
      {"D:\\", kErrInvalidDrive, "C:\\"},
      {"A:\\", kErrInvalidDrive, "C:\\"},
      {"C:\\WORK\\MY DATA\\", 0, "C:\\WORK\\MYDATA~1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs.ChangeDir(c.path), c.err) << c.path;
    EXPECT_EQ(fs.CurrentDir(), c.after) << c.path;
  }
}

}  // namespace
}  // namespace norva
