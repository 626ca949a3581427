/*
 * Checks path handling on fixed strings, then the folder lookups that depend on the environment,
 * the command line and an override. The string cases need no files, but the project folder test
 * expects a real project on disk. Environment variables, the command line and the saved folder
 * override belong to the whole process, so tests that change them first copy the old values and
 * put them back at the end; otherwise later tests in the same run would see the changed folders.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "Core/Paths.h"
#include "Core/Threading.h"

// Climbing above the start is an error for relative and absolute paths alike. In "a/../../b" the
// first ".." cancels "a" and the second has nothing left to remove.
TEST(Paths, CollapseRefusesToClimbAboveTheRoot) {
  struct FCase {
    const char* In;
    bool bOk;
    const char* Out;
  };
  for (const FCase& C : {
           // A ".." removes the folder before it, here "b". The rows also show that a trailing
           // slash is kept, doubled slashes merge and "a/.." leaves an empty path.
           FCase{"a/b/../c", true, "a/c"},
           FCase{"/a/./b/", true, "/a/b/"},
           FCase{"a//b/.", true, "a/b"},
           FCase{"a/..", true, ""},
           FCase{"C:/x/../y", true, "C:/y"},
           FCase{"../a", false, "../a"},
           FCase{"/..", false, "/.."},
           FCase{"a/../../b", false, "a/../../b"},
       }) {
    FString Path = C.In;
    EXPECT_EQ(FPaths::CollapseRelativeDirectories(Path), C.bOk) << C.In;
    // Checked for refused paths too: they must come back exactly as given, with no half-collapsed
    // text.
    EXPECT_EQ(Path, C.Out) << C.In;
  }
}

// The extension starts at the last dot of the file name, so "c.tar.gz" splits into "c.tar" and
// "gz", and the dot in the folder "b.d" does not count. Backslashes separate folders too and are
// left as they are in the result.
TEST(Paths, FilenameParts) {
  struct FCase {
    const char* Path;
    const char* Dir;
    const char* Clean;
    const char* Base;
    const char* Ext;
  };
  for (const FCase& C : {
           FCase{"Saved/SaveGames/World.json", "Saved/SaveGames", "World.json", "World", "json"},
           FCase{"a/b.d/file", "a/b.d", "file", "file", ""},
           FCase{"a\\b\\c.tar.gz", "a\\b", "c.tar.gz", "c.tar", "gz"},
           FCase{"noext", "", "noext", "noext", ""},
       }) {
    EXPECT_EQ(FPaths::GetPath(C.Path), C.Dir) << C.Path;
    EXPECT_EQ(FPaths::GetCleanFilename(C.Path), C.Clean) << C.Path;
    EXPECT_EQ(FPaths::GetBaseFilename(C.Path), C.Base) << C.Path;
    EXPECT_EQ(FPaths::GetExtension(C.Path), C.Ext) << C.Path;
  }
  EXPECT_EQ(FPaths::GetExtension("a/b.json", true), ".json");
  EXPECT_EQ(FPaths::GetBaseFilename("a/b.json", false), "a/b");
  EXPECT_EQ(FPaths::ChangeExtension("a/b.json", "txt"), "a/b.txt");
  EXPECT_EQ(FPaths::ChangeExtension("a/b.json", ".txt"), "a/b.txt");
  EXPECT_EQ(FPaths::ChangeExtension("a/b.json", ""), "a/b");
  // ChangeExtension replaces an existing extension and leaves a name without one alone;
  // SetExtension adds one in that case.
  EXPECT_EQ(FPaths::ChangeExtension("a.d/b", "txt"), "a.d/b");
  EXPECT_EQ(FPaths::SetExtension("a.d/b", "txt"), "a.d/b.txt");
}

TEST(Paths, NormaliseCombineAndRelativity) {
  FString File = "a\\b\\c.txt";
  FPaths::NormalizeFilename(File);
  EXPECT_EQ(File, "a/b/c.txt");
  FString Dir = "a\\b\\";
  FPaths::NormalizeDirectoryName(Dir);
  EXPECT_EQ(Dir, "a/b");
  FString Root = "/";
  FPaths::NormalizeDirectoryName(Root);
  // The root must keep its slash. Stripping it would leave an empty string, which counts as a
  // relative path below.
  EXPECT_EQ(Root, "/");

  // Parts are joined with a single slash even where both sides bring one. A leading slash on a
  // later part does not restart the path, and an empty part adds nothing.
  EXPECT_EQ(FPaths::Combine("Saved/", "/SaveGames", FString("World"), "", "World.json"),
            "Saved/SaveGames/World/World.json");

  EXPECT_TRUE(FPaths::IsRelative("a/b"));
  EXPECT_TRUE(FPaths::IsRelative(""));
  EXPECT_FALSE(FPaths::IsRelative("/a"));
  EXPECT_FALSE(FPaths::IsRelative("\\a"));
  EXPECT_FALSE(FPaths::IsRelative("C:/a"));

  EXPECT_EQ(FPaths::ConvertRelativePathToFull("/base/dir/", "x/../y.txt"), "/base/dir/y.txt");
  // An absolute path ignores the base but is still collapsed.
  EXPECT_EQ(FPaths::ConvertRelativePathToFull("/base", "/abs/./z"), "/abs/z");
  EXPECT_EQ(FPaths::ConvertRelativePathToFull("Data/f"), FPlatformProcess::BaseDir() + "Data/f");

  // Without a replacement the forbidden characters are dropped; with one, each is swapped for it.
  EXPECT_EQ(FPaths::MakeValidFileName("a:b/c*?"), "abc");
  EXPECT_EQ(FPaths::MakeValidFileName("a:b", '_'), "a_b");
}

// What follows the last slash of the second path is taken as a file name, so a folder needs its
// trailing slash. Case is ignored in matching, and the result keeps the spelling of the first
// path.
TEST(Paths, MakePathRelativeTo) {
  struct FCase {
    const char* Path;
    const char* To;
    const char* Expected;
  };
  for (const FCase& C : {
           FCase{"/s/World/Locations/A.json", "/s/World/", "Locations/A.json"},
           FCase{"/s/World/A.json", "/s/Other/", "../World/A.json"},
           FCase{"/s/World", "/s/World/", ""},
           FCase{"/S/WORLD/a.json", "/s/world/", "a.json"},
           FCase{"/s/World/a.json", "/s/World", "World/a.json"},  // "World" names a file in "/s"
       }) {
    FString Path = C.Path;
    EXPECT_TRUE(FPaths::MakePathRelativeTo(Path, C.To)) << C.Path;
    EXPECT_EQ(Path, C.Expected) << C.Path;
  }
  FString Drive = "C:/a/b";
  // A drive path and a "/" path share no root, so no chain of ".." leads from one to the other.
  EXPECT_FALSE(FPaths::MakePathRelativeTo(Drive, "/a/"));
}

TEST(Paths, SamePathAndUnderDirectoryIgnoreCase) {
  EXPECT_TRUE(FPaths::IsSamePath("/Save/World/", "/save/x/../world"));
  EXPECT_FALSE(FPaths::IsSamePath("/save/world", "/save/world2"));
  EXPECT_TRUE(FPaths::IsUnderDirectory("/Save/World/a.json", "/save/world"));
  // A folder counts as being under itself, with or without the trailing slash.
  EXPECT_TRUE(FPaths::IsUnderDirectory("/save/world", "/save/world/"));
  // A plain prefix test would accept this, since "/save/World2" starts with "/save/World"; the
  // match has to end at a separator.
  EXPECT_FALSE(FPaths::IsUnderDirectory("/save/World2/a.json", "/save/World"));
  // The ".." must be resolved before comparing: the path really means /save/Other/a.json.
  EXPECT_FALSE(FPaths::IsUnderDirectory("/save/World/../Other/a.json", "/save/World"));
  EXPECT_TRUE(FPaths::IsUnderDirectory("/x/y", "/"));
}

TEST(Paths, UserDataDirFollowsXdgThenHome) {
  // Copies the value because a later setenv may invalidate the pointer from getenv. The optional
  // keeps an unset variable apart from one set to an empty string.
  const auto Save = [](const char* Name) {
    const char* Value = std::getenv(Name);
    return Value ? std::optional<FString>(Value) : std::nullopt;
  };
  const std::optional<FString> OldXdg = Save("XDG_DATA_HOME");
  const std::optional<FString> OldHome = Save("HOME");
  struct FCase {
    const char* Xdg;
    const char* Home;
    const char* Expected;
  };
  // A relative or empty XDG_DATA_HOME is not a data folder.
  const FCase Cases[] = {
      {"/tmp/qd_xdg", "/tmp/qd_home", "/tmp/qd_xdg/SkarnvikDruvels/"},
      {"/tmp/qd_xdg/", "/tmp/qd_home", "/tmp/qd_xdg/SkarnvikDruvels/"},
      {"relative/data", "/tmp/qd_home", "/tmp/qd_home/.local/share/SkarnvikDruvels/"},
      {"", "/tmp/qd_home", "/tmp/qd_home/.local/share/SkarnvikDruvels/"},
      {nullptr, "/tmp/qd_home", "/tmp/qd_home/.local/share/SkarnvikDruvels/"},
  };
  for (const FCase& Case : Cases) {
    if (Case.Xdg) {
      setenv("XDG_DATA_HOME", Case.Xdg, 1);
    } else {
      // A null entry means the variable does not exist at all, which is a separate case from the
      // empty string in the row before it.
      unsetenv("XDG_DATA_HOME");
    }
    setenv("HOME", Case.Home, 1);
    EXPECT_EQ(FPaths::UserDataDir(), Case.Expected) << (Case.Xdg ? Case.Xdg : "(unset)");
  }
  const auto Restore = [](const char* Name, const std::optional<FString>& Value) {
    if (Value) {
      setenv(Name, Value->c_str(), 1);
    } else {
      // A variable that was absent must be removed again, since setting it to an empty string
      // would leave a different environment behind.
      unsetenv(Name);
    }
  };
  Restore("XDG_DATA_HOME", OldXdg);
  Restore("HOME", OldHome);
}

TEST(Paths, ProjectFoldersAndSavedDirOverrides) {
  const FString Project = FPaths::ProjectDir();
  ASSERT_FALSE(Project.empty());
  EXPECT_EQ(Project.back(), '/');
  EXPECT_TRUE(FPaths::FileExists(Project + "CMakePresets.json"));
  EXPECT_TRUE(FPaths::DirectoryExists(FPaths::ProjectContentDir()));
  EXPECT_EQ(FPaths::ProjectContentDir(), Project + "Content/");
  EXPECT_EQ(FPaths::ProjectConfigDir(), Project + "Config/");

  const char* EnvSaved = std::getenv("QD_SAVED_DIR");
  const std::optional<FString> OldEnv = EnvSaved ? std::optional<FString>(EnvSaved) : std::nullopt;
  const FString OldCommandLine = FCommandLine::Get();
  // Cleared first, so that a value set on the machine running the test does not hide the default
  // folder.
  unsetenv("QD_SAVED_DIR");

  // The sources are added from weakest to strongest: project default, environment variable,
  // command line, explicit override. Each is set while the weaker ones are still in place, so
  // every check shows one winning over the last. The result ends in one slash whether or not the
  // input had it.
  EXPECT_EQ(FPaths::ProjectSavedDir(), Project + "Saved/");
  setenv("QD_SAVED_DIR", "/tmp/qd_env_saved", 1);
  EXPECT_EQ(FPaths::ProjectSavedDir(), "/tmp/qd_env_saved/");
  FCommandLine::Set("-game -saveddir=/tmp/qd_cmd_saved/");
  EXPECT_EQ(FPaths::ProjectSavedDir(), "/tmp/qd_cmd_saved/");
  FPaths::SetProjectSavedDirOverride("/tmp/qd_test_saved");
  EXPECT_EQ(FPaths::ProjectSavedDir(), "/tmp/qd_test_saved/");
  // The generated config folder follows the saved folder and so picks up the override as well.
  EXPECT_EQ(FPaths::GeneratedConfigDir(), "/tmp/qd_test_saved/Config/");

  FPaths::SetProjectSavedDirOverride("");
  FCommandLine::Set(OldCommandLine);
  if (OldEnv) {
    setenv("QD_SAVED_DIR", OldEnv->c_str(), 1);
  } else {
    unsetenv("QD_SAVED_DIR");
  }
}

TEST(Paths, CommandLineValuesAndSwitches) {
  const char* Argv[] = {"SkarnvikDruvels", "-saveddir=/tmp/a b", "-Count=5", "-nullrhi", "-LogAssetLoads=1", "Map"};
  const FString Old = FCommandLine::Get();
  FCommandLine::Set(6, Argv);
  const FString Line = FCommandLine::Get();
  // The program name is dropped. The argument with a blank gets quotes around its value, after the
  // "=", so that it can be read back as one value.
  EXPECT_EQ(Line, "-saveddir=\"/tmp/a b\" -Count=5 -nullrhi -LogAssetLoads=1 Map");

  FString Text;
  // Keys match without regard to case, and the quotes are removed from the value.
  EXPECT_TRUE(FParse::Value(Line, "-SavedDir=", Text));
  EXPECT_EQ(Text, "/tmp/a b");
  int32 Count = 0;
  EXPECT_TRUE(FParse::Value(Line, "-count=", Count));
  EXPECT_EQ(Count, 5);
  EXPECT_TRUE(FParse::Value(Line, "Count=", Count));        // after "-", not inside a word
  EXPECT_FALSE(FParse::Value(Line, "ount=", Count));
  EXPECT_FALSE(FParse::Value(Line, "-missing=", Text));
  // An unquoted value ends at the comma, so this gives "Foo" and not "Foo,Other=1)".
  EXPECT_TRUE(FParse::Value("(Name=Foo,Other=1)", "Name=", Text));
  EXPECT_EQ(Text, "Foo");

  EXPECT_TRUE(FParse::Param(Line, "NullRHI"));
  // A switch must match as a whole word; "null" is merely the start of "-nullrhi".
  EXPECT_FALSE(FParse::Param(Line, "null"));
  EXPECT_FALSE(FParse::Param(Line, "LogAssetLoads"));  // "-LogAssetLoads=1" is a value, not a switch
  EXPECT_TRUE(FParse::Param("-game /LogAssetLoads", "logassetloads"));
  // The text "-nullrhi" stands inside a quoted value here, so it is not a switch.
  EXPECT_FALSE(FParse::Param("-saveddir=\"x -nullrhi\"", "nullrhi"));
  FCommandLine::Set(Old);
}
