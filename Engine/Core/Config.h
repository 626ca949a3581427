#pragma once
// Ini configuration. A config name ("Game", "Engine", "EditorPerProjectUserSettings", ...) reads
// <ProjectConfigDir>/Default<Name>.ini overridden by <ProjectSavedDir>/Config/<Name>.ini. Writes
// change the cached result; Flush writes the saved file as the difference from the defaults.
// Section and key names compare ignoring ASCII case; the first spelling is kept.

#include <memory>
#include <mutex>
#include <unordered_map>

#include "Core/Containers.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"

// One section: keys in first-seen order, each with its values in order (a key may repeat in the
// file to form an array; a key may also be present with no values, "cleared").
class FConfigSection {
 public:
  struct FEntry {
    FString Key;
    TArray<FString> Values;
  };

  const TArray<FString>* Find(std::string_view Key) const;  // null when the key is absent
  TArray<FString>& FindOrAdd(std::string_view Key);
  bool Remove(std::string_view Key);
  const TArray<FEntry>& GetEntries() const { return Entries; }
  bool IsEmpty() const { return Entries.empty(); }
  int32 Num() const { return static_cast<int32>(Entries.size()); }

 private:
  TArray<FEntry> Entries;
  // Entry positions by lower-case key, so that a long section reads in linear time.
  std::unordered_map<FString, size_t> Index;
};

// What a parse left out: sections and keys past the caps, and the first line that is neither a
// comment, a section nor a key (1-based; 0 when there is none).
struct FConfigParseResult {
  int32 DroppedLines = 0;
  int32 FirstMalformedLine = 0;
};

class FConfigFile {
 public:
  // Bounds on what a file may hold; lines past them are dropped (and counted).
  static constexpr int32 MaxSections = 4096;
  static constexpr int32 MaxKeysPerSection = 4096;
  // The largest ini file read: a saved file is far smaller, a shipped one too.
  static constexpr int64 MaxFileBytes = 1024 * 1024;

  // Replaces the content with the parse of Text.
  FConfigParseResult ParseText(std::string_view Text);
  // Applies Text as a layer over the current content. Per line, after trimming:
  //   "; ..." and "# ..."  comments;  "[Name]"  starts a section;
  //   "Key=Value"   the first such line for a key in this layer replaces the key's values, later
  //                 ones append (so repeated keys form an array);
  //   "+Key=Value"  appends unless the value is present;  ".Key=Value" appends always;
  //   "-Key=Value"  removes that value;  "!Key" (any "=..." ignored) clears the key.
  // A value wholly in double quotes loses them, with \" and \\ unescaped.
  FConfigParseResult CombineText(std::string_view Text);
  // The file form: sections in order, each key's values as repeated "Key=Value" lines, a cleared
  // key as "!Key=ClearArray". Values with edge blanks, or starting with a quote, are quoted.
  FString ToText() const;
  // The layer that turns Base into this file when combined over it (what Flush writes).
  FString DiffText(const FConfigFile& Base) const;

  const FConfigSection* FindSection(std::string_view Section) const;
  FConfigSection& FindOrAddSection(std::string_view Section);
  bool RemoveSection(std::string_view Section);
  TArray<FString> GetSectionNames() const;
  const TArray<std::pair<FString, FConfigSection>>& GetSections() const { return Sections; }

  // The first value of the key.
  bool GetString(std::string_view Section, std::string_view Key, FString& Out) const;
  bool GetArray(std::string_view Section, std::string_view Key, TArray<FString>& Out) const;
  void SetString(std::string_view Section, std::string_view Key, const FString& Value);
  void SetArray(std::string_view Section, std::string_view Key, const TArray<FString>& Values);
  bool RemoveKey(std::string_view Section, std::string_view Key);

  bool IsEmpty() const { return Sections.empty(); }
  void Empty() { Sections.clear(); }

 private:
  FConfigSection* FindOrAddSectionBounded(std::string_view Section);
  void RebuildSectionIndex();
  TArray<std::pair<FString, FConfigSection>> Sections;
  std::unordered_map<FString, size_t> SectionIndex;  // by lower-case name
};

class FConfigCacheIni {
 public:
  constexpr FConfigCacheIni() = default;
  ~FConfigCacheIni();
  FConfigCacheIni(const FConfigCacheIni&) = delete;
  FConfigCacheIni& operator=(const FConfigCacheIni&) = delete;

  // ConfigName is a short name as above, or a path ending in ".ini" for a single file without
  // defaults, written back to the same path.
  bool GetString(std::string_view Section, std::string_view Key, FString& Out, const FString& ConfigName);
  bool GetInt(std::string_view Section, std::string_view Key, int32& Out, const FString& ConfigName);
  bool GetInt64(std::string_view Section, std::string_view Key, int64& Out, const FString& ConfigName);
  bool GetFloat(std::string_view Section, std::string_view Key, float& Out, const FString& ConfigName);
  bool GetDouble(std::string_view Section, std::string_view Key, double& Out, const FString& ConfigName);
  // "True", "Yes", "On" (any case) or a non-zero number read as true.
  bool GetBool(std::string_view Section, std::string_view Key, bool& Out, const FString& ConfigName);
  // Every value of the key, in order; returns their number (0 when absent).
  int32 GetArray(std::string_view Section, std::string_view Key, TArray<FString>& Out, const FString& ConfigName);
  // The section as (key, value) pairs, a key once per value; false when the section is absent.
  bool GetSection(std::string_view Section, TArray<std::pair<FString, FString>>& Out, const FString& ConfigName);
  bool DoesSectionExist(std::string_view Section, const FString& ConfigName);
  TArray<FString> GetSectionNames(const FString& ConfigName);

  void SetString(std::string_view Section, std::string_view Key, const FString& Value, const FString& ConfigName);
  void SetInt(std::string_view Section, std::string_view Key, int32 Value, const FString& ConfigName);
  void SetInt64(std::string_view Section, std::string_view Key, int64 Value, const FString& ConfigName);
  void SetFloat(std::string_view Section, std::string_view Key, float Value, const FString& ConfigName);
  void SetDouble(std::string_view Section, std::string_view Key, double Value, const FString& ConfigName);
  void SetBool(std::string_view Section, std::string_view Key, bool Value, const FString& ConfigName);
  void SetArray(std::string_view Section, std::string_view Key, const TArray<FString>& Values,
                const FString& ConfigName);
  bool RemoveKey(std::string_view Section, std::string_view Key, const FString& ConfigName);
  bool EmptySection(std::string_view Section, const FString& ConfigName);

  // Loads the config (once) and returns a copy of its current content.
  FConfigFile LoadConfigName(const FString& ConfigName);
  // Writes the saved file of ConfigName when it has unwritten changes. False when writing failed.
  bool Flush(const FString& ConfigName);
  bool FlushAll();
  // Forgets every cached config, unwritten changes included, so that new folders take effect.
  void Reset();

  static FString GetDefaultFilename(const FString& ConfigName);  // <ProjectConfigDir>/Default<Name>.ini
  static FString GetSavedFilename(const FString& ConfigName);    // <ProjectSavedDir>/Config/<Name>.ini

 private:
  struct FImpl;
  FImpl& GetImpl();

  std::mutex Lock;
  std::unique_ptr<FImpl> Impl;
};

// Always valid, also during static initialisation.
extern FConfigCacheIni* const GConfig;

// The short config names of the engine's files.
inline constexpr const char* GGameIni = "Game";
inline constexpr const char* GEngineIni = "Engine";
inline constexpr const char* GInputIni = "Input";
inline constexpr const char* GGameUserSettingsIni = "GameUserSettings";
inline constexpr const char* GEditorPerProjectIni = "EditorPerProjectUserSettings";
