/*
 * Finds the game's folders, edits path strings and holds the process command line with the parsers
 * that read it. Folder queries build on the project root and the executable's directory, which are
 * each found once and then kept, so QD_PROJECT_DIR has to be set before the first query. The saved
 * folder is worked out anew on each call from an override, the command line, the environment or a
 * default. Path comparisons first make both sides full through the same conversion and collapse
 * steps. Two mutexes guard the process-wide state, one for the folder overrides and one for the
 * command line.
 */
#include "Core/Paths.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "Core/FileManager.h"
#include "Core/Threading.h"

namespace fs = std::filesystem;

namespace {
bool IsSlash(char C) { return C == '/' || C == '\\'; }
bool IsWhite(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

FString WithTrailingSlash(FString Path) {
  // An empty path becomes "/", which is right for an executable lying directly in the root, since
  // GetPath then gives an empty string.
  if (Path.empty() || Path.back() != '/') Path += '/';
  return Path;
}

FString ToForwardSlashes(std::string_view Path) {
  FString Out(Path);
  for (char& C : Out) {
    if (C == '\\') C = '/';
  }
  return Out;
}

FString CurrentDirectory() {
  std::error_code Error;
  const fs::path Cwd = fs::current_path(Error);
  // Failure returns empty before the slash is added; otherwise an unknown directory would turn
  // into the root "/".
  return Error ? FString() : WithTrailingSlash(ToForwardSlashes(Cwd.generic_string()));
}

FString FullDirectoryFrom(const FString& Base, const char* Text) {
  FString Full = FPaths::ConvertRelativePathToFull(Base, ToForwardSlashes(Text));
  return WithTrailingSlash(Full);
}

bool IsProjectRoot(const fs::path& Dir) {
  // The error_code overloads make a folder that cannot be examined count as no root instead of
  // throwing out of the search.
  std::error_code Error;
  return fs::is_regular_file(Dir / "CMakePresets.json", Error) && fs::is_directory(Dir / "Content", Error);
}

// An installed tree: the executable in <root>/bin, beside <root>/Content and <root>/Config.
bool IsInstalledRoot(const fs::path& Dir) {
  std::error_code Error;
  return fs::is_directory(Dir / "Content", Error) && fs::is_directory(Dir / "Config", Error);
}

bool FindRootAbove(fs::path Dir, bool bAcceptInstalled, FString& Out) {
  while (!Dir.empty()) {
    if (IsProjectRoot(Dir) || (bAcceptInstalled && IsInstalledRoot(Dir))) {
      Out = WithTrailingSlash(ToForwardSlashes(Dir.generic_string()));
      return true;
    }
    const fs::path Parent = Dir.parent_path();
    // The parent of a filesystem root is the root itself, so without this test the walk would
    // never end there.
    if (Parent == Dir) break;
    Dir = Parent;
  }
  return false;
}

// The executable's own location comes before the working directory, so that an installed
// game started from any folder (a source tree included) reads its own content.
FString FindProjectDir() {
  // The variable is taken at its word: no test for a project's files is made, and an empty value
  // counts as unset.
  if (const char* Env = std::getenv("QD_PROJECT_DIR"); Env && *Env) {
    return FullDirectoryFrom(CurrentDirectory(), Env);
  }
  FString Found;
  const FString Exe = FPlatformProcess::BaseDir();
  if (!Exe.empty() && FindRootAbove(fs::path(std::string(Exe)), true, Found)) return Found;
  std::error_code Error;
  const fs::path Cwd = fs::current_path(Error);
  // Here only a source tree is accepted; a working directory inside a folder that merely holds
  // Content and Config does not match.
  if (!Error && FindRootAbove(Cwd, false, Found)) return Found;
  // Nothing found: an installed executable still names its own tree, so errors point there.
  if (Exe.size() > 5 && Exe.ends_with("/bin/")) return Exe.substr(0, Exe.size() - 4);
  return CurrentDirectory();
}

// Guards both override strings below. An empty string means that no override is set.
std::mutex GDirOverrideLock;
FString GSavedDirOverride;
FString GConfigDirOverride;

// Root ("/" or "C:/") and the rest of a forward-slash path.
std::size_t RootLength(std::string_view Path) {
  if (!Path.empty() && Path[0] == '/') return 1;
  if (Path.size() >= 2 && std::isalpha(static_cast<unsigned char>(Path[0])) && Path[1] == ':') {
    // "C:/x" has root length 3 and "C:x" has 2; a path with neither a leading slash nor a drive
    // gives 0.
    return (Path.size() >= 3 && Path[2] == '/') ? 3 : 2;
  }
  return 0;
}

TArray<FString> SplitSegments(std::string_view Path) {
  TArray<FString> Segments;
  std::size_t Start = 0;
  while (Start <= Path.size()) {
    std::size_t End = Path.find('/', Start);
    if (End == std::string_view::npos) End = Path.size();
    // Skipping zero-length pieces drops leading, doubled and trailing slashes, so "/a//b/" gives
    // just "a" and "b".
    if (End > Start) Segments.emplace_back(Path.substr(Start, End - Start));
    Start = End + 1;
  }
  return Segments;
}

int32 FindExtensionDot(const FString& Path) {
  const std::size_t Dot = Path.rfind('.');
  if (Dot == FString::npos) return INDEX_NONE;
  const std::size_t Slash = Path.find_last_of("/\\");
  // A dot before the last slash belongs to a folder name: "v1.2/readme" has no extension.
  if (Slash != FString::npos && Slash > Dot) return INDEX_NONE;
  return static_cast<int32>(Dot);
}

FString FullNoTrailingSlash(const FString& Path) {
  FString Full = FPaths::ConvertRelativePathToFull(Path);
  FPaths::NormalizeDirectoryName(Full);
  return Full;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Folders.
// ---------------------------------------------------------------------------------------------
FString FPaths::ProjectDir() {
  // The search runs on the first call only; later changes to the environment or working directory
  // do not move the project root.
  static const FString Dir = FindProjectDir();
  return Dir;
}

FString FPaths::ProjectContentDir() { return ProjectDir() + "Content/"; }
FString FPaths::ProjectConfigDir() {
  {
    // The inner scope releases the lock before ProjectDir runs, whose first call searches the
    // disk.
    std::lock_guard Guard(GDirOverrideLock);
    if (!GConfigDirOverride.empty()) return GConfigDirOverride;
  }
  return ProjectDir() + "Config/";
}
FString FPaths::ProjectPluginsDir() { return ProjectDir() + "Plugins/"; }
FString FPaths::EngineDir() { return ProjectDir() + "Engine/"; }

FString FPaths::ProjectSavedDir() {
  {
    // The override is copied out under the lock, which is released before the command line's own
    // lock is taken, so the two are never held together here.
    std::lock_guard Guard(GDirOverrideLock);
    if (!GSavedDirOverride.empty()) return GSavedDirOverride;
  }
  FString FromCommandLine;
  // Value also succeeds for "-saveddir=" with nothing after it, so the empty result is tested
  // separately and falls through to the environment.
  if (FParse::Value(FCommandLine::Get(), "-saveddir=", FromCommandLine) && !FromCommandLine.empty()) {
    return FullDirectoryFrom(CurrentDirectory(), *FromCommandLine);
  }
  if (const char* Env = std::getenv("QD_SAVED_DIR"); Env && *Env) {
    return FullDirectoryFrom(CurrentDirectory(), Env);
  }
  return IsRunningFromSourceTree() ? ProjectDir() + "Saved/" : UserDataDir();
}

bool FPaths::IsRunningFromSourceTree() {
  // Both tests are needed: a source tree may be the project root, through QD_PROJECT_DIR for
  // example, while the executable is installed elsewhere. The answer is kept after the first call.
  static const bool bSourceTree = IsProjectRoot(fs::path(std::string(ProjectDir()))) &&
                                  IsUnderDirectory(FPlatformProcess::BaseDir(), ProjectDir());
  return bSourceTree;
}

FString FPaths::UserDataDir() {
  // XDG: a relative $XDG_DATA_HOME is invalid and ignored.
  FString Base;
  if (const char* Xdg = std::getenv("XDG_DATA_HOME"); Xdg && Xdg[0] == '/') {
    Base = ToForwardSlashes(Xdg);
  } else if (const char* Home = std::getenv("HOME"); Home && Home[0] == '/') {
    Base = ToForwardSlashes(Home) + "/.local/share";
  } else {
    Base = CurrentDirectory();
  }
  return WithTrailingSlash(ConvertRelativePathToFull(Base, "SkarnvikDruvels"));
}

FString FPaths::ProjectLogDir() { return ProjectSavedDir() + "Logs/"; }
FString FPaths::GeneratedConfigDir() { return ProjectSavedDir() + "Config/"; }

void FPaths::SetProjectSavedDirOverride(const FString& Path) {
  // A relative path is resolved now, before locking, so a later change of working directory does
  // not move the override.
  const FString Full = Path.empty() ? FString() : FullDirectoryFrom(CurrentDirectory(), *Path);
  std::lock_guard Guard(GDirOverrideLock);
  GSavedDirOverride = Full;
}

void FPaths::SetProjectConfigDirOverride(const FString& Path) {
  const FString Full = Path.empty() ? FString() : FullDirectoryFrom(CurrentDirectory(), *Path);
  std::lock_guard Guard(GDirOverrideLock);
  GConfigDirOverride = Full;
}

// ---------------------------------------------------------------------------------------------
// Path strings.
// ---------------------------------------------------------------------------------------------
FString FPaths::CombineList(std::initializer_list<std::string_view> Parts) {
  FString Out;
  for (std::string_view Part : Parts) {
    if (!Part.empty()) Out = Out / Part;
  }
  return Out;
}

void FPaths::NormalizeFilename(FString& Path) {
  for (char& C : Path) {
    if (C == '\\') C = '/';
  }
}

void FPaths::NormalizeDirectoryName(FString& Path) {
  NormalizeFilename(Path);
  // Drops one slash at most. The root test keeps "C:/" whole, as its root length of 3 equals its
  // size; the size test keeps "/".
  if (Path.size() > 1 && Path.back() == '/' && RootLength(Path) != Path.size()) Path.pop_back();
}

// Walks the segments with Kept as a stack, where ".." pops the last kept name. "/a/./b/../c/"
// keeps "a" and "c" and gives "/a/c/". Path is assigned only at the end, which leaves it untouched
// on failure and keeps the view into it valid meanwhile.
bool FPaths::CollapseRelativeDirectories(FString& Path) {
  const std::size_t Root = RootLength(Path);
  const std::string_view Rest = std::string_view(Path).substr(Root);
  const bool bTrailingSlash = !Rest.empty() && Rest.back() == '/';
  TArray<FString> Kept;
  for (FString& Segment : SplitSegments(Rest)) {
    if (Segment == ".") continue;
    if (Segment == "..") {
      if (Kept.empty()) return false;
      Kept.pop_back();
      continue;
    }
    Kept.push_back(std::move(Segment));
  }
  FString Result = Path.Left(static_cast<int32>(Root));
  Result += FString::Join(Kept, "/");
  // When nothing is kept, "a/../" must become empty; adding the slash would turn a relative path
  // into the root.
  if (bTrailingSlash && !Kept.empty()) Result += '/';
  Path = std::move(Result);
  return true;
}

FString FPaths::ConvertRelativePathToFull(const FString& Path) {
  return ConvertRelativePathToFull(FPlatformProcess::BaseDir(), Path);
}

FString FPaths::ConvertRelativePathToFull(const FString& BasePath, const FString& Path) {
  FString Full = ToForwardSlashes(Path);
  // An empty path counts as relative and so yields the base. If the base is itself relative, the
  // result stays relative too.
  if (IsRelative(Full)) Full = Combine(ToForwardSlashes(BasePath), Full);
  FString Collapsed = Full;
  if (CollapseRelativeDirectories(Collapsed)) Full = std::move(Collapsed);
  return Full;
}

FString FPaths::GetPath(const FString& Path) {
  const std::size_t Slash = Path.find_last_of("/\\");
  return Slash == FString::npos ? FString() : Path.Left(static_cast<int32>(Slash));
}

FString FPaths::GetCleanFilename(const FString& Path) {
  const std::size_t Slash = Path.find_last_of("/\\");
  return Slash == FString::npos ? Path : Path.Mid(static_cast<int32>(Slash) + 1);
}

FString FPaths::GetBaseFilename(const FString& Path, bool bRemovePath) {
  const FString Name = bRemovePath ? GetCleanFilename(Path) : Path;
  const int32 Dot = FindExtensionDot(Name);
  return Dot == INDEX_NONE ? Name : Name.Left(Dot);
}

FString FPaths::GetExtension(const FString& Path, bool bIncludeDot) {
  const FString Name = GetCleanFilename(Path);
  const int32 Dot = FindExtensionDot(Name);
  if (Dot == INDEX_NONE) return FString();
  return Name.Mid(bIncludeDot ? Dot : Dot + 1);
}

FString FPaths::ChangeExtension(const FString& Path, const FString& NewExtension) {
  const int32 Dot = FindExtensionDot(Path);
  if (Dot == INDEX_NONE) return Path;
  FString Result = Path.Left(Dot);
  if (!NewExtension.empty() && NewExtension[0] != '.') Result += '.';
  Result += NewExtension;
  return Result;
}

FString FPaths::SetExtension(const FString& Path, const FString& NewExtension) {
  const int32 Dot = FindExtensionDot(Path);
  FString Result = Dot == INDEX_NONE ? Path : Path.Left(Dot);
  if (!NewExtension.empty() && NewExtension[0] != '.') Result += '.';
  Result += NewExtension;
  return Result;
}

bool FPaths::IsRelative(const FString& Path) {
  if (Path.empty()) return true;
  if (IsSlash(Path[0])) return false;
  return !(Path.size() >= 2 && std::isalpha(static_cast<unsigned char>(Path[0])) && Path[1] == ':');
}

// Drops the leading segments both paths share, then climbs with one ".." for each source segment
// left and descends through the rest of the target. "/a/b/c.txt" relative to "/a/d/" shares "a"
// and gives "../b/c.txt". Path is unchanged on failure, and becomes empty when it names the source
// directory itself.
bool FPaths::MakePathRelativeTo(FString& Path, const FString& RelativeTo) {
  const FString Target = ConvertRelativePathToFull(Path);
  const FString Source = GetPath(ConvertRelativePathToFull(RelativeTo));
  const std::size_t TargetRoot = RootLength(Target);
  // GetPath cuts "/file" down to an empty string, so an empty source stands for the root "/" here
  // and below.
  const std::size_t SourceRoot = RootLength(Source.empty() ? FString("/") : Source);
  FString TargetRootText = Target.Left(static_cast<int32>(TargetRoot));
  FString SourceRootText = Source.empty() ? FString("/") : Source.Left(static_cast<int32>(SourceRoot));
  // GetPath turns "C:/file" into "C:", while the target's root reads "C:/". Dropping the slash
  // from both lets them compare equal; a lone "/" is kept.
  if (SourceRootText.size() > 1 && SourceRootText.back() == '/') SourceRootText.pop_back();
  if (TargetRootText.size() > 1 && TargetRootText.back() == '/') TargetRootText.pop_back();
  if (!QD::Ascii::Equals(TargetRootText, SourceRootText)) return false;

  const TArray<FString> TargetParts = SplitSegments(std::string_view(Target).substr(TargetRoot));
  const TArray<FString> SourceParts =
      Source.empty() ? TArray<FString>() : SplitSegments(std::string_view(Source).substr(SourceRoot));
  std::size_t Common = 0;
  while (Common < TargetParts.size() && Common < SourceParts.size() &&
         QD::Ascii::Equals(TargetParts[Common], SourceParts[Common])) {
    ++Common;
  }
  TArray<FString> Result;
  for (std::size_t I = Common; I < SourceParts.size(); ++I) Result.emplace_back("..");
  for (std::size_t I = Common; I < TargetParts.size(); ++I) Result.push_back(TargetParts[I]);
  Path = FString::Join(Result, "/");
  return true;
}

FString FPaths::MakeValidFileName(const FString& Name, char Replacement) {
  static constexpr std::string_view Invalid = "\\/:*?\"<>|";
  FString Out;
  Out.reserve(Name.size());
  for (const char C : Name) {
    // The unsigned cast keeps bytes above 127, as in UTF-8 text, from being negative where char is
    // signed and so passing for control characters.
    const bool bBad = static_cast<unsigned char>(C) < 32 || Invalid.find(C) != std::string_view::npos;
    if (!bBad) {
      Out += C;
    } else if (Replacement != 0) {
      Out += Replacement;
    }
  }
  return Out;
}

bool FPaths::FileExists(const FString& Path) { return IFileManager::Get().FileExists(*Path); }
bool FPaths::DirectoryExists(const FString& Path) { return IFileManager::Get().DirectoryExists(*Path); }

bool FPaths::IsSamePath(const FString& A, const FString& B) {
  return QD::Ascii::Equals(FullNoTrailingSlash(A), FullNoTrailingSlash(B));
}

bool FPaths::IsUnderDirectory(const FString& Path, const FString& Directory) {
  const FString FullPath = FullNoTrailingSlash(Path);
  const FString FullDir = FullNoTrailingSlash(Directory);
  if (QD::Ascii::Equals(FullPath, FullDir)) return true;
  // The slash at the end makes the prefix stop at a whole segment, so "/a/bc" is not under "/a/b".
  // A root directory already ends with one.
  const FString Prefix = (!FullDir.empty() && FullDir.back() == '/') ? FullDir : FullDir + "/";
  return FullPath.StartsWith(Prefix, ESearchCase::IgnoreCase);
}

// ---------------------------------------------------------------------------------------------
// Process.
// ---------------------------------------------------------------------------------------------
FString FPlatformProcess::ExecutablePath() {
  std::error_code Error;
  // On Linux this link names the running executable, however it was started and whatever the
  // working directory is.
  const fs::path Exe = fs::read_symlink("/proc/self/exe", Error);
  return Error ? FString() : FString(Exe.generic_string());
}

FString FPlatformProcess::BaseDir() {
  // Found once. The initializer must not resolve relative paths through the one-argument
  // ConvertRelativePathToFull, which calls BaseDir and would re-enter this static while it is
  // being built.
  static const FString Dir = [] {
    const FString Exe = ExecutablePath();
    return Exe.empty() ? CurrentDirectory() : WithTrailingSlash(FPaths::GetPath(Exe));
  }();
  return Dir;
}

FString FPlatformProcess::GetCurrentWorkingDirectory() { return CurrentDirectory(); }

// ---------------------------------------------------------------------------------------------
// Command line.
// ---------------------------------------------------------------------------------------------
namespace {
std::mutex GCommandLineLock;
FString GCommandLine;
// A separate flag, because a program started without arguments has a command line that is set but
// empty.
bool GCommandLineSet = false;

FString QuoteArgument(const FString& Arg) {
  if (Arg.find_first_of(" \t") == FString::npos) return Arg;
  const std::size_t Equals = Arg.find('=');
  if (!Arg.empty() && Arg[0] == '-' && Equals != FString::npos) {
    // Only the value is quoted: "-saveddir=/my dir" becomes -saveddir="/my dir". FParse::Value
    // ignores matches inside quotes, so quoting the whole argument would hide the option from it.
    return Arg.Left(static_cast<int32>(Equals) + 1) + "\"" + Arg.Mid(static_cast<int32>(Equals) + 1) + "\"";
  }
  return "\"" + Arg + "\"";
}

bool IsNameChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }
}  // namespace

void FCommandLine::Set(int32 ArgC, const char* const* ArgV) {
  TArray<FString> Args;
  // Starts at 1 to leave out the program's name.
  for (int32 I = 1; I < ArgC; ++I) {
    if (ArgV[I]) Args.push_back(QuoteArgument(ArgV[I]));
  }
  Set(FString::Join(Args, " "));
}

void FCommandLine::Set(const FString& Text) {
  std::lock_guard Guard(GCommandLineLock);
  GCommandLine = Text;
  GCommandLineSet = true;
}

void FCommandLine::Append(const FString& Text) {
  std::lock_guard Guard(GCommandLineLock);
  // No separator is added, so Text must bring its own leading space to begin a new argument.
  GCommandLine += Text;
  GCommandLineSet = true;
}

FString FCommandLine::Get() {
  std::lock_guard Guard(GCommandLineLock);
  return GCommandLine;
}

bool FCommandLine::IsInitialized() {
  std::lock_guard Guard(GCommandLineLock);
  return GCommandLineSet;
}

// Tries Match at each position outside quotes and takes the first hit. Out is written only on
// success, and a hit with nothing after it still returns true with an empty value.
bool FParse::Value(std::string_view Stream, std::string_view Match, FString& Out, bool bStopOnSeparator) {
  if (Match.empty()) return false;
  bool bInQuotes = false;
  for (std::size_t I = 0; I + Match.size() <= Stream.size(); ++I) {
    if (Stream[I] == '"') bInQuotes = !bInQuotes;
    if (bInQuotes) continue;
    // Keeps a match from starting inside a longer name: "X=" is not found in "MAX=5". Other
    // characters may come before it, so "Y=" in "(X=1,Y=2)" is found after the comma and reads
    // "2".
    if (I > 0 && IsNameChar(Stream[I - 1])) continue;
    if (!QD::Ascii::Equals(Stream.substr(I, Match.size()), Match)) continue;
    std::size_t Pos = I + Match.size();
    FString Result;
    if (Pos < Stream.size() && Stream[Pos] == '"') {
      const std::size_t Close = Stream.find('"', Pos + 1);
      // A value whose closing quote is absent runs to the end of the stream.
      const std::size_t End = Close == std::string_view::npos ? Stream.size() : Close;
      Result = FString(Stream.substr(Pos + 1, End - Pos - 1));
    } else {
      std::size_t End = Pos;
      while (End < Stream.size() && !IsWhite(Stream[End]) &&
             !(bStopOnSeparator && (Stream[End] == ',' || Stream[End] == ')'))) {
        ++End;
      }
      Result = FString(Stream.substr(Pos, End - Pos));
    }
    Out = std::move(Result);
    return true;
  }
  return false;
}

bool FParse::Value(std::string_view Stream, std::string_view Match, int32& Out) {
  FString Text;
  if (!Value(Stream, Match, Text)) return false;
  // True tells only that Match was found; the text after it is not checked to be a number.
  Out = FCString_Atoi(*Text);
  return true;
}

bool FParse::Value(std::string_view Stream, std::string_view Match, float& Out) {
  FString Text;
  if (!Value(Stream, Match, Text)) return false;
  Out = static_cast<float>(FCString_Atod(*Text));
  return true;
}

bool FParse::Value(std::string_view Stream, std::string_view Match, double& Out) {
  FString Text;
  if (!Value(Stream, Match, Text)) return false;
  Out = FCString_Atod(*Text);
  return true;
}

bool FParse::Param(std::string_view Stream, std::string_view Param) {
  if (Param.empty()) return false;
  std::size_t I = 0;
  while (I < Stream.size()) {
    while (I < Stream.size() && IsWhite(Stream[I])) ++I;
    const std::size_t Start = I;
    bool bInQuotes = false;
    // White space inside quotes does not end the argument, so a "-word" within a quoted value is
    // not taken for a switch.
    while (I < Stream.size() && (bInQuotes || !IsWhite(Stream[I]))) {
      if (Stream[I] == '"') bInQuotes = !bInQuotes;
      ++I;
    }
    const std::string_view Token = Stream.substr(Start, I - Start);
    // The size test comes first, so an empty token left by trailing white space is never indexed.
    // It also rejects "-name=1" when asked for "name".
    if (Token.size() == Param.size() + 1 && (Token[0] == '-' || Token[0] == '/') &&
        QD::Ascii::Equals(Token.substr(1), Param)) {
      return true;
    }
  }
  return false;
}

// Scans once and, on a mismatch, goes back to the latest '*' and lets it take one more character.
// For "abcbd" against "a*bd", the star first takes nothing, fails at "c", then grows to "bc" and
// the rest matches.
bool MatchesWildcard(std::string_view Text, std::string_view Pattern) {
  std::size_t T = 0, P = 0;
  std::size_t StarP = std::string_view::npos, StarT = 0;
  while (T < Text.size()) {
    if (P < Pattern.size() &&
        (Pattern[P] == '?' || QD::Ascii::ToLower(Pattern[P]) == QD::Ascii::ToLower(Text[T]))) {
      ++T;
      ++P;
    } else if (P < Pattern.size() && Pattern[P] == '*') {
      // Remembers where the star stands and where its run begins, starting with an empty run.
      StarP = P++;
      StarT = T;
    } else if (StarP != std::string_view::npos) {
      P = StarP + 1;
      T = ++StarT;
    } else {
      return false;
    }
  }
  while (P < Pattern.size() && Pattern[P] == '*') ++P;
  // The text is used up, so only trailing stars, which can match nothing, may remain in the
  // pattern.
  return P == Pattern.size();
}
