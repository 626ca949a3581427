#pragma once
// Project folders, path strings and the process command line. Paths use "/" throughout;
// directory queries end with "/". Path comparisons are ASCII case-insensitive, as the game
// compares its save paths, even though the Linux disk is case-sensitive.

#include <initializer_list>
#include <string_view>

#include "Core/CoreTypes.h"
#include "Core/String.h"

class FPaths {
 public:
  // The game's root: $QD_PROJECT_DIR; else, walking up from the executable's directory, the
  // first source tree (a folder holding "CMakePresets.json" and "Content") or installed tree (a
  // folder holding "Content" and "Config"); else the first source tree walking up from the
  // working directory; else the tree above the executable's "bin" folder; else the working
  // directory. Found once.
  static FString ProjectDir();
  static FString ProjectContentDir();  // ProjectDir/Content/
  static FString ProjectConfigDir();   // ProjectDir/Config/, or the override
  static FString ProjectPluginsDir();  // ProjectDir/Plugins/
  static FString EngineDir();          // ProjectDir/Engine/
  // ProjectDir/Saved/ when running from the source tree, else UserDataDir(); replaced (first
  // match wins) by SetProjectSavedDirOverride, the command line's "-saveddir=<path>", then
  // $QD_SAVED_DIR. Relative overrides are taken from the working directory. Read on every call,
  // so a test's override takes effect at once.
  static FString ProjectSavedDir();
  // True when ProjectDir is a source tree and the executable lies inside it.
  static bool IsRunningFromSourceTree();
  // The user's data folder for the game: $XDG_DATA_HOME/SkarnvikDruvels/, else
  // $HOME/.local/share/SkarnvikDruvels/. Read on every call.
  static FString UserDataDir();
  static FString ProjectLogDir();          // ProjectSavedDir/Logs/
  static FString GeneratedConfigDir();     // ProjectSavedDir/Config/
  // An empty path removes the override.
  static void SetProjectSavedDirOverride(const FString& Path);
  // Where Default<Name>.ini files are read from, so tests can supply their own defaults. An empty
  // path removes the override.
  static void SetProjectConfigDirOverride(const FString& Path);

  // Parts joined with exactly one "/" between them; empty parts are skipped.
  template <typename... TParts>
  static FString Combine(const TParts&... Parts) {
    return CombineList({std::string_view(Parts)...});
  }
  static FString CombineList(std::initializer_list<std::string_view> Parts);

  static void NormalizeFilename(FString& Path);       // "\" to "/"
  static void NormalizeDirectoryName(FString& Path);  // also drops a trailing "/" (not from a root)
  // Removes "." segments, empty segments and "x/.." pairs. False, leaving Path unchanged, when a
  // ".." would climb above the start of the path (or above "/" for an absolute one).
  static bool CollapseRelativeDirectories(FString& Path);
  // A relative path is taken from the process base directory; the result is normalised and
  // collapsed (uncollapsable ".." segments stay).
  static FString ConvertRelativePathToFull(const FString& Path);
  static FString ConvertRelativePathToFull(const FString& BasePath, const FString& Path);

  static FString GetPath(const FString& Path);            // "a/b/c.txt" -> "a/b"
  static FString GetCleanFilename(const FString& Path);   // "a/b/c.txt" -> "c.txt"
  static FString GetBaseFilename(const FString& Path, bool bRemovePath = true);  // -> "c" (or "a/b/c")
  static FString GetExtension(const FString& Path, bool bIncludeDot = false);   // -> "txt" / ".txt"
  // Replaces an existing extension (an empty one removes it); without one the path is unchanged.
  static FString ChangeExtension(const FString& Path, const FString& NewExtension);
  // Replaces or adds the extension.
  static FString SetExtension(const FString& Path, const FString& NewExtension);
  static bool IsRelative(const FString& Path);
  // Rewrites Path relative to RelativeTo, which names a file or, ending with "/", a directory
  // (so "a/b" is relative to "a/"). False when the two do not share a root.
  static bool MakePathRelativeTo(FString& Path, const FString& RelativeTo);
  // Replaces characters a file name may not hold (\ / : * ? " < > | and control characters);
  // a zero replacement removes them.
  static FString MakeValidFileName(const FString& Name, char Replacement = 0);

  // Through IFileManager, so that tests can make them fail.
  static bool FileExists(const FString& Path);
  static bool DirectoryExists(const FString& Path);

  // Both made full, normalised and without trailing "/", compared ignoring ASCII case.
  static bool IsSamePath(const FString& A, const FString& B);
  // True when Path is Directory or lies below it.
  static bool IsUnderDirectory(const FString& Path, const FString& Directory);
};

// The process command line: the program's arguments after its name, space separated; an
// argument holding white space is quoted.
class FCommandLine {
 public:
  static void Set(int32 ArgC, const char* const* ArgV);
  static void Set(const FString& Text);
  static void Append(const FString& Text);
  static FString Get();
  static bool IsInitialized();
};

namespace FParse {
// Finds Match (e.g. "-saveddir=") in Stream, ignoring ASCII case, at the start or after white
// space, and reads the value after it: a double-quoted value up to its closing quote, else up to
// white space (and, with bStopOnSeparator, "," or ")").
bool Value(std::string_view Stream, std::string_view Match, FString& Out, bool bStopOnSeparator = true);
bool Value(std::string_view Stream, std::string_view Match, int32& Out);
bool Value(std::string_view Stream, std::string_view Match, float& Out);
bool Value(std::string_view Stream, std::string_view Match, double& Out);
// True when Stream holds "-Param" or "/Param" as a whole argument, ignoring ASCII case.
bool Param(std::string_view Stream, std::string_view Param);
}  // namespace FParse

// '*' any run, '?' one character; ASCII case-insensitive.
bool MatchesWildcard(std::string_view Text, std::string_view Pattern);
