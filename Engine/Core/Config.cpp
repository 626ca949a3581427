/*
 * Reads, layers, edits and writes ini settings. Text goes through CombineText into ordered
 * sections and keys, each with a lower-case index beside it, and comes back out through ToText in
 * full or DiffText as changes against a base. The cache at the end loads a config on first use,
 * defaults first and the saved file over them, and answers reads from the combined result. Setters
 * change that result in memory and mark it dirty, and nothing reaches the disk until a flush. One
 * mutex guards the cached entries, so public methods that touch them either take it or call one
 * that does.
 */
#include "Core/Config.h"

#include <charconv>
#include <cstdlib>
#include <map>
#include <unordered_set>

#include "Core/FileManager.h"
#include "Core/Logging.h"
#include "Core/Paths.h"
#include "Core/SavedFolders.h"

DEFINE_LOG_CATEGORY_STATIC(LogConfig, Log, All)

namespace {
bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

std::string_view TrimView(std::string_view Text) {
  while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
  return Text;
}

// Only a value with a quote at both ends is changed; the size check keeps a lone quote from
// counting as both. For example "a\"b" in the file becomes a"b, while a backslash before any other
// character stays as it is.
FString Unquote(std::string_view Value) {
  if (Value.size() < 2 || Value.front() != '"' || Value.back() != '"') return FString(Value);
  FString Out;
  const std::string_view Inner = Value.substr(1, Value.size() - 2);
  for (std::size_t I = 0; I < Inner.size(); ++I) {
    if (Inner[I] == '\\' && I + 1 < Inner.size() && (Inner[I + 1] == '"' || Inner[I + 1] == '\\')) ++I;
    Out += Inner[I];
  }
  return Out;
}

// Quotes what a plain line would lose: TrimView strips blanks at the edges and Unquote may strip a
// leading quote. A value such as C:\Data has neither and is written as it is. The escapes added
// here are those that Unquote removes.
FString QuoteIfNeeded(const FString& Value) {
  const bool bNeeds = !Value.empty() && (IsBlank(Value.front()) || IsBlank(Value.back()) || Value.front() == '"');
  if (!bNeeds) return Value;
  FString Out = "\"";
  for (const char C : Value) {
    if (C == '"' || C == '\\') Out += '\\';
    Out += C;
  }
  Out += '"';
  return Out;
}

// A line break cannot occur inside a line of the file, so it keeps the two parts apart: section
// "ab" with key "c" and section "a" with key "bc" give different results.
FString LowerKey(std::string_view Section, std::string_view Key) {
  FString Out = FString(Section).ToLower();
  Out += '\n';
  Out += FString(Key).ToLower();
  return Out;
}

void AppendValueLines(FString& Out, const FString& Key, const TArray<FString>& Values) {
  // No values still needs a line, or the clearing would be lost on the next read. CombineText
  // looks only at the key of a "!" line, so the text after "=" has no effect.
  if (Values.empty()) {
    Out += "!" + Key + "=ClearArray\n";
    return;
  }
  // Plain lines are enough for an array: on reading, the first replaces what the layer below held
  // and the others append, duplicates included.
  for (const FString& V : Values) Out += Key + "=" + QuoteIfNeeded(V) + "\n";
}

template <typename T>
FString ShortestText(T Value) {
  // to_chars picks the shortest text that identifies the number, so 0.1f is written as 0.1. It
  // adds no terminating zero, which is why the length comes from Result.ptr.
  char Buffer[64];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
  return FString(std::string_view(Buffer, static_cast<std::size_t>(Result.ptr - Buffer)));
}

bool TextToBool(const FString& Text) {
  for (const char* Word : {"true", "yes", "on"}) {
    if (QD::Ascii::Equals(Text, Word)) return true;
  }
  for (const char* Word : {"false", "no", "off"}) {
    if (QD::Ascii::Equals(Text, Word)) return false;
  }
  return FCString_Atod(*Text) != 0.0;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// FConfigSection / FConfigFile
// ---------------------------------------------------------------------------------------------
const TArray<FString>* FConfigSection::Find(std::string_view Key) const {
  // The index gives a position in Entries rather than a pointer, so it stays right when the array
  // grows. The returned pointer does not: adding or removing a key can invalidate it.
  const auto It = Index.find(FString(Key).ToLower());
  return It != Index.end() ? &Entries[It->second].Values : nullptr;
}

TArray<FString>& FConfigSection::FindOrAdd(std::string_view Key) {
  // The size before the insertion is the position the new entry will take, so a single lookup
  // serves both cases. Entries must be extended at once when the key was added, or the index would
  // name a position that does not exist.
  const auto [It, bAdded] = Index.try_emplace(FString(Key).ToLower(), Entries.size());
  if (bAdded) Entries.push_back({FString(Key), {}});
  return Entries[It->second].Values;
}

bool FConfigSection::Remove(std::string_view Key) {
  const auto It = Index.find(FString(Key).ToLower());
  if (It == Index.end()) return false;
  Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(It->second));
  // Entries after the erased one have moved down by one, so their stored positions are stale and
  // the whole index is rebuilt.
  Index.clear();
  for (size_t Position = 0; Position < Entries.size(); ++Position) Index.emplace(Entries[Position].Key.ToLower(), Position);
  return true;
}

FConfigParseResult FConfigFile::ParseText(std::string_view Text) {
  Sections.clear();
  SectionIndex.clear();
  return CombineText(Text);
}

FConfigParseResult FConfigFile::CombineText(std::string_view Text) {
  FConfigParseResult Result;
  // Skips a UTF-8 byte order mark, which would otherwise sit in front of the first "[" and keep
  // that header from being recognised.
  if (Text.size() >= 3 && static_cast<uint8>(Text[0]) == 0xEF && static_cast<uint8>(Text[1]) == 0xBB &&
      static_cast<uint8>(Text[2]) == 0xBF) {
    Text.remove_prefix(3);
  }
  FString SectionName;
  // Points into Sections, whose growth may move it. New sections are added only at a header line
  // below, and Current is assigned anew there.
  FConfigSection* Current = nullptr;
  // Tells a section refused by the cap from lines that come before any header: the first are
  // counted as dropped, the second are malformed.
  bool bDroppingSection = false;
  // Keys already given a plain value in this layer: later plain lines append instead of replacing.
  std::unordered_set<FString> Replaced;
  auto Malformed = [&Result](int32 LineNumber) {
    if (Result.FirstMalformedLine == 0) Result.FirstMalformedLine = LineNumber;
  };

  std::size_t Start = 0;
  int32 LineNumber = 0;
  // Runs once more when Start equals the size, so a last line without a line break is still read.
  // For "a\nb" Start goes 0, 2, 4 and the loop ends.
  while (Start <= Text.size()) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string_view::npos) End = Text.size();
    const std::string_view Line = TrimView(Text.substr(Start, End - Start));
    Start = End + 1;
    ++LineNumber;

    if (Line.empty() || Line.front() == ';' || Line.front() == '#') continue;
    if (Line.front() == '[') {
      const std::size_t Close = Line.find(']');
      if (Close != std::string_view::npos) {
        SectionName = FString(Line.substr(1, Close - 1));
        Current = FindOrAddSectionBounded(SectionName);
        bDroppingSection = Current == nullptr;
        if (bDroppingSection) ++Result.DroppedLines;
      } else {
        Malformed(LineNumber);
      }
      continue;
    }
    if (!Current) {
      if (bDroppingSection) {
        ++Result.DroppedLines;
      } else {
        Malformed(LineNumber);
      }
      continue;
    }

    char Op = ' ';
    std::string_view Body = Line;
    if (Body.front() == '+' || Body.front() == '-' || Body.front() == '.' || Body.front() == '!') {
      Op = Body.front();
      Body.remove_prefix(1);
    }
    const std::size_t Equals = Body.find('=');
    const std::string_view Key = TrimView(Body.substr(0, Equals));
    // Only "!" may do without an equals sign. With none, Equals is npos and the substr above takes
    // the whole body as the key.
    if (Key.empty() || (Equals == std::string_view::npos && Op != '!')) {
      Malformed(LineNumber);
      continue;
    }
    // A full section still takes lines for keys it already has, so overrides and array values go
    // on working at the cap.
    if (Current->Num() >= MaxKeysPerSection && !Current->Find(Key)) {
      ++Result.DroppedLines;
      continue;
    }
    const FString Value = Equals == std::string_view::npos ? FString() : Unquote(TrimView(Body.substr(Equals + 1)));
    // The key is added whatever the operator, so "-Key=x" on an absent key leaves it present with
    // no values.
    TArray<FString>& Values = Current->FindOrAdd(Key);
    const FString Seen = LowerKey(SectionName, Key);

    switch (Op) {
      case '!':
        Values.clear();
        // Clearing counts as the layer's replacement. With "!K", "+K=a" and "K=b" the last line
        // appends and gives a, b; without the "!K" it would clear first and leave only b.
        Replaced.insert(Seen);
        break;
      case '+':
        AddUnique(Values, Value);
        break;
      case '.':
        Values.push_back(Value);
        break;
      case '-':
        RemoveAll(Values, Value);
        break;
      default:
        // insert reports true only for the first plain line of this key in this call. With a base
        // value x, the lines K=a and K=b give a, b: the first drops x, the second appends.
        if (Replaced.insert(Seen).second) Values.clear();
        Values.push_back(Value);
        break;
    }
  }
  return Result;
}

FString FConfigFile::ToText() const {
  FString Out;
  for (const auto& [Name, Section] : Sections) {
    if (!Out.empty()) Out += "\n";
    Out += "[" + Name + "]\n";
    for (const FConfigSection::FEntry& E : Section.GetEntries()) AppendValueLines(Out, E.Key, E.Values);
  }
  return Out;
}

FString FConfigFile::DiffText(const FConfigFile& Base) const {
  FString Out;
  auto EmitSection = [&Out](const FString& Name, const FString& Lines) {
    if (Lines.empty()) return;
    if (!Out.empty()) Out += "\n";
    Out += "[" + Name + "]\n" + Lines;
  };
  for (const auto& [Name, Section] : Sections) {
    const FConfigSection* BaseSection = Base.FindSection(Name);
    FString Lines;
    for (const FConfigSection::FEntry& E : Section.GetEntries()) {
      const TArray<FString>* BaseValues = BaseSection ? BaseSection->Find(E.Key) : nullptr;
      // A key the base lacks is left out when it has no values, since a read finds no value in
      // either case. Arrays are compared whole: one changed element writes all the values again,
      // because the first plain line replaces the base's array.
      if (BaseValues ? *BaseValues == E.Values : E.Values.empty()) continue;
      AppendValueLines(Lines, E.Key, E.Values);
    }
    if (BaseSection) {
      for (const FConfigSection::FEntry& BaseEntry : BaseSection->GetEntries()) {
        // A key that is gone here must be cleared explicitly; leaving it out would let the base
        // value show through. With Volume=1 in the base and no Volume here, the line is
        // "!Volume=ClearArray".
        if (!Section.Find(BaseEntry.Key) && !BaseEntry.Values.empty()) AppendValueLines(Lines, BaseEntry.Key, {});
      }
    }
    EmitSection(Name, Lines);
  }
  for (const auto& [Name, BaseSection] : Base.Sections) {
    if (FindSection(Name)) continue;
    FString Lines;
    for (const FConfigSection::FEntry& BaseEntry : BaseSection.GetEntries()) {
      if (!BaseEntry.Values.empty()) AppendValueLines(Lines, BaseEntry.Key, {});
    }
    EmitSection(Name, Lines);
  }
  return Out;
}

const FConfigSection* FConfigFile::FindSection(std::string_view Section) const {
  const auto It = SectionIndex.find(FString(Section).ToLower());
  return It != SectionIndex.end() ? &Sections[It->second].second : nullptr;
}

FConfigSection& FConfigFile::FindOrAddSection(std::string_view Section) {
  const auto [It, bAdded] = SectionIndex.try_emplace(FString(Section).ToLower(), Sections.size());
  if (bAdded) Sections.emplace_back(FString(Section), FConfigSection());
  return Sections[It->second].second;
}

// A section of the file, or none once the file holds MaxSections others.
FConfigSection* FConfigFile::FindOrAddSectionBounded(std::string_view Section) {
  if (static_cast<int32>(Sections.size()) >= MaxSections && !FindSection(Section)) return nullptr;
  return &FindOrAddSection(Section);
}

void FConfigFile::RebuildSectionIndex() {
  SectionIndex.clear();
  for (size_t Position = 0; Position < Sections.size(); ++Position) SectionIndex.emplace(Sections[Position].first.ToLower(), Position);
}

bool FConfigFile::RemoveSection(std::string_view Section) {
  const bool bRemoved = std::erase_if(Sections, [Section](const auto& S) { return QD::Ascii::Equals(S.first, Section); }) > 0;
  if (bRemoved) RebuildSectionIndex();
  return bRemoved;
}

TArray<FString> FConfigFile::GetSectionNames() const {
  TArray<FString> Names;
  for (const auto& S : Sections) Names.push_back(S.first);
  return Names;
}

bool FConfigFile::GetString(std::string_view Section, std::string_view Key, FString& Out) const {
  const FConfigSection* S = FindSection(Section);
  const TArray<FString>* Values = S ? S->Find(Key) : nullptr;
  // Out is left alone when there is no value, so a caller can put its default there beforehand. A
  // cleared key counts as having none.
  if (!Values || Values->empty()) return false;
  Out = Values->front();
  return true;
}

bool FConfigFile::GetArray(std::string_view Section, std::string_view Key, TArray<FString>& Out) const {
  const FConfigSection* S = FindSection(Section);
  const TArray<FString>* Values = S ? S->Find(Key) : nullptr;
  // Unlike in GetString, an absent key empties Out.
  Out = Values ? *Values : TArray<FString>();
  return Values && !Values->empty();
}

void FConfigFile::SetString(std::string_view Section, std::string_view Key, const FString& Value) {
  FindOrAddSection(Section).FindOrAdd(Key) = {Value};
}

void FConfigFile::SetArray(std::string_view Section, std::string_view Key, const TArray<FString>& Values) {
  FindOrAddSection(Section).FindOrAdd(Key) = Values;
}

bool FConfigFile::RemoveKey(std::string_view Section, std::string_view Key) {
  const auto It = SectionIndex.find(FString(Section).ToLower());
  return It != SectionIndex.end() && Sections[It->second].second.Remove(Key);
}

// ---------------------------------------------------------------------------------------------
// FConfigCacheIni
// ---------------------------------------------------------------------------------------------
struct FConfigCacheIni::FImpl {
  struct FEntry {
    FConfigFile Defaults;  // empty for a single file
    FConfigFile Combined;
    FString SavedPath;
    bool bSingleFile = false;
    bool bDirty = false;
  };
  // Orders names without regard to ASCII case, so "game" and "Game" share an entry; the name that
  // loads it first decides the file paths.
  struct FLess {
    bool operator()(const FString& A, const FString& B) const { return QD::Ascii::Compare(A, B) < 0; }
  };
  std::map<FString, FEntry, FLess> Files;

  FEntry& Load(const FString& ConfigName) {
    auto It = Files.find(ConfigName);
    if (It != Files.end()) return It->second;
    // Stored before any file is read, so a config without files is cached too and the disk is not
    // asked again. References to map entries stay valid when others are added.
    FEntry& Entry = Files[ConfigName];
    Entry.bSingleFile = ConfigName.EndsWith(".ini", ESearchCase::IgnoreCase);
    FString Text;
    if (Entry.bSingleFile) {
      Entry.SavedPath = ConfigName;
    } else {
      Entry.SavedPath = GetSavedFilename(ConfigName);
      if (ReadFile(GetDefaultFilename(ConfigName), Text)) {
        Report(GetDefaultFilename(ConfigName), Entry.Defaults.ParseText(Text));
      }
      // The saved file is combined over a copy of the defaults, so this must come before it is
      // read. Defaults itself stays unchanged from here on, as the base for DiffText.
      Entry.Combined = Entry.Defaults;
    }
    if (!Entry.bSingleFile && IFileManager::Get().GetLinkStatData(FPaths::GetPath(Entry.SavedPath)).bIsSymbolicLink) {
      UE_LOG(LogConfig, Warning, "The saved config folder '%s' is a link; its settings are left out", *FPaths::GetPath(Entry.SavedPath));
    } else if (ReadFile(Entry.SavedPath, Text)) {
      Report(Entry.SavedPath, Entry.Combined.CombineText(Text));
    }
    return Entry;
  }

  // The file's text; false, and a warning naming the file and the cause, when it is there but
  // cannot be read whole (not a regular file, too large, unreadable). A missing file is no fault.
  static bool ReadFile(const FString& Path, FString& OutText) {
    OutText.clear();
    if (IFileManager::Get().GetLinkStatData(Path).bIsMissing) return false;
    FString Error;
    if (FFileHelper::LoadFileToStringBounded(OutText, Path, FConfigFile::MaxFileBytes, &Error)) return true;
    UE_LOG(LogConfig, Warning, "Could not read config file '%s': %s; its settings are left out", *Path, *Error);
    return false;
  }

  static void Report(const FString& Path, const FConfigParseResult& Result) {
    if (Result.FirstMalformedLine > 0) {
      UE_LOG(LogConfig, Warning, "Config file '%s': line %d is neither \"[Section]\" nor \"Key=Value\" inside a section; it is ignored",
             *Path, Result.FirstMalformedLine);
    }
    if (Result.DroppedLines > 0) {
      UE_LOG(LogConfig, Warning, "Config file '%s' holds more than %d sections or %d keys in a section; %d lines are ignored",
             *Path, FConfigFile::MaxSections, FConfigFile::MaxKeysPerSection, Result.DroppedLines);
    }
  }

  // Applies Change to the combined file and marks it dirty when something changed.
  template <typename TChange>
  bool Modify(const FString& ConfigName, TChange&& Change) {
    FEntry& Entry = Load(ConfigName);
    // Compares the text form before and after, so setting a value to what it already is does not
    // mark the file dirty. An earlier dirty mark is kept.
    const FString Before = Entry.Combined.ToText();
    const bool bResult = Change(Entry.Combined);
    if (Entry.Combined.ToText() != Before) Entry.bDirty = true;
    return bResult;
  }
};

// Initialised at compile time, so static constructors in other files can use GConfig whatever
// order they run in.
constinit FConfigCacheIni GConfigInstance;
FConfigCacheIni* const GConfig = &GConfigInstance;

FConfigCacheIni::~FConfigCacheIni() = default;

FConfigCacheIni::FImpl& FConfigCacheIni::GetImpl() {
  // Created on first use, as the constant-initialised object starts without one. Callers hold
  // Lock, so two threads cannot both create it.
  if (!Impl) Impl = std::make_unique<FImpl>();
  return *Impl;
}

FString FConfigCacheIni::GetDefaultFilename(const FString& ConfigName) {
  return FPaths::ProjectConfigDir() + "Default" + ConfigName + ".ini";
}

FString FConfigCacheIni::GetSavedFilename(const FString& ConfigName) {
  return FPaths::ProjectSavedDir() + "Config/" + ConfigName + ".ini";
}

bool FConfigCacheIni::GetString(std::string_view Section, std::string_view Key, FString& Out,
                                const FString& ConfigName) {
  std::lock_guard Guard(Lock);
  return GetImpl().Load(ConfigName).Combined.GetString(Section, Key, Out);
}

// Takes no lock itself: GetString does, and std::mutex cannot be locked twice by one thread. The
// other typed getters work the same way. Out keeps its value when the key has none.
bool FConfigCacheIni::GetInt(std::string_view Section, std::string_view Key, int32& Out, const FString& ConfigName) {
  FString Text;
  if (!GetString(Section, Key, Text, ConfigName)) return false;
  Out = FCString_Atoi(*Text);
  return true;
}

bool FConfigCacheIni::GetInt64(std::string_view Section, std::string_view Key, int64& Out, const FString& ConfigName) {
  FString Text;
  if (!GetString(Section, Key, Text, ConfigName)) return false;
  Out = std::strtoll(Text.c_str(), nullptr, 10);
  return true;
}

bool FConfigCacheIni::GetFloat(std::string_view Section, std::string_view Key, float& Out, const FString& ConfigName) {
  FString Text;
  if (!GetString(Section, Key, Text, ConfigName)) return false;
  Out = static_cast<float>(FCString_Atod(*Text));
  return true;
}

bool FConfigCacheIni::GetDouble(std::string_view Section, std::string_view Key, double& Out,
                                const FString& ConfigName) {
  FString Text;
  if (!GetString(Section, Key, Text, ConfigName)) return false;
  Out = FCString_Atod(*Text);
  return true;
}

bool FConfigCacheIni::GetBool(std::string_view Section, std::string_view Key, bool& Out, const FString& ConfigName) {
  FString Text;
  if (!GetString(Section, Key, Text, ConfigName)) return false;
  Out = TextToBool(Text);
  return true;
}

int32 FConfigCacheIni::GetArray(std::string_view Section, std::string_view Key, TArray<FString>& Out,
                                const FString& ConfigName) {
  std::lock_guard Guard(Lock);
  GetImpl().Load(ConfigName).Combined.GetArray(Section, Key, Out);
  return Num(Out);
}

bool FConfigCacheIni::GetSection(std::string_view Section, TArray<std::pair<FString, FString>>& Out,
                                 const FString& ConfigName) {
  std::lock_guard Guard(Lock);
  Out.clear();
  const FConfigSection* S = GetImpl().Load(ConfigName).Combined.FindSection(Section);
  if (!S) return false;
  for (const FConfigSection::FEntry& E : S->GetEntries()) {
    for (const FString& V : E.Values) Out.emplace_back(E.Key, V);
  }
  return true;
}

bool FConfigCacheIni::DoesSectionExist(std::string_view Section, const FString& ConfigName) {
  std::lock_guard Guard(Lock);
  return GetImpl().Load(ConfigName).Combined.FindSection(Section) != nullptr;
}

TArray<FString> FConfigCacheIni::GetSectionNames(const FString& ConfigName) {
  std::lock_guard Guard(Lock);
  return GetImpl().Load(ConfigName).Combined.GetSectionNames();
}

void FConfigCacheIni::SetString(std::string_view Section, std::string_view Key, const FString& Value,
                                const FString& ConfigName) {
  std::lock_guard Guard(Lock);
  GetImpl().Modify(ConfigName, [&](FConfigFile& File) {
    File.SetString(Section, Key, Value);
    return true;
  });
}

void FConfigCacheIni::SetInt(std::string_view Section, std::string_view Key, int32 Value, const FString& ConfigName) {
  SetString(Section, Key, FString::FromInt(Value), ConfigName);
}

void FConfigCacheIni::SetInt64(std::string_view Section, std::string_view Key, int64 Value,
                               const FString& ConfigName) {
  SetString(Section, Key, FString::FromInt(Value), ConfigName);
}

void FConfigCacheIni::SetFloat(std::string_view Section, std::string_view Key, float Value,
                               const FString& ConfigName) {
  SetString(Section, Key, ShortestText(Value), ConfigName);
}

void FConfigCacheIni::SetDouble(std::string_view Section, std::string_view Key, double Value,
                                const FString& ConfigName) {
  SetString(Section, Key, ShortestText(Value), ConfigName);
}

void FConfigCacheIni::SetBool(std::string_view Section, std::string_view Key, bool Value, const FString& ConfigName) {
  SetString(Section, Key, FString(Value ? "True" : "False"), ConfigName);
}

void FConfigCacheIni::SetArray(std::string_view Section, std::string_view Key, const TArray<FString>& Values,
                               const FString& ConfigName) {
  std::lock_guard Guard(Lock);
  GetImpl().Modify(ConfigName, [&](FConfigFile& File) {
    File.SetArray(Section, Key, Values);
    return true;
  });
}

bool FConfigCacheIni::RemoveKey(std::string_view Section, std::string_view Key, const FString& ConfigName) {
  std::lock_guard Guard(Lock);
  return GetImpl().Modify(ConfigName, [&](FConfigFile& File) { return File.RemoveKey(Section, Key); });
}

bool FConfigCacheIni::EmptySection(std::string_view Section, const FString& ConfigName) {
  std::lock_guard Guard(Lock);
  return GetImpl().Modify(ConfigName, [&](FConfigFile& File) { return File.RemoveSection(Section); });
}

FConfigFile FConfigCacheIni::LoadConfigName(const FString& ConfigName) {
  std::lock_guard Guard(Lock);
  return GetImpl().Load(ConfigName).Combined;
}

bool FConfigCacheIni::Flush(const FString& ConfigName) {
  std::lock_guard Guard(Lock);
  FImpl& I = GetImpl();
  auto It = I.Files.find(ConfigName);
  if (It == I.Files.end() || !It->second.bDirty) return true;
  FImpl::FEntry& Entry = It->second;
  // A single file has no defaults beneath it and is written in full; a named config stores only
  // what differs, so later changes to the default file still reach the settings that were not
  // overridden.
  const FString Text = Entry.bSingleFile ? Entry.Combined.ToText() : Entry.Combined.DiffText(Entry.Defaults);
  // The saved folder's "Config" is written only as a real folder, never through a link.
  FString FolderError;
  if (!Entry.bSingleFile && !QD::MakeFolderWithoutLinks(FPaths::ProjectSavedDir(), FPaths::GetPath(Entry.SavedPath), &FolderError)) {
    UE_LOG(LogConfig, Warning, "Could not write config file '%s': %s", *Entry.SavedPath, *FolderError);
    return false;
  }
  if (!FFileHelper::SaveStringToFile(Text, Entry.SavedPath)) {
    UE_LOG(LogConfig, Warning, "Could not write config file '%s'", *Entry.SavedPath);
    return false;
  }
  // Cleared only after a successful write; the failing returns above leave it set, so a later
  // Flush tries again.
  Entry.bDirty = false;
  return true;
}

bool FConfigCacheIni::FlushAll() {
  // Names are collected under the lock and flushed after it is released, because Flush takes the
  // same non-recursive mutex.
  TArray<FString> Names;
  {
    std::lock_guard Guard(Lock);
    for (const auto& Entry : GetImpl().Files) Names.push_back(Entry.first);
  }
  bool bAll = true;
  // Flush stands on the left so that it runs for each name even after one has failed.
  for (const FString& Name : Names) bAll = Flush(Name) && bAll;
  return bAll;
}

void FConfigCacheIni::Reset() {
  std::lock_guard Guard(Lock);
  GetImpl().Files.clear();
}
