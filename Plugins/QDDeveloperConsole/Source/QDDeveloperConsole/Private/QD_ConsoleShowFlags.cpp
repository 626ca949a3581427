/*
 * Supplies flag names, display texts and "Show" suggestions from two sources: the rows of an
 * included table and custom flags registered at run time. Built-in flags take the first indices,
 * and custom ones follow in registration order. The custom list is one process-wide array, read
 * and written under CustomLock.
 */
#include "QD_ConsoleShowFlags.h"

#include <mutex>

namespace {
struct FShowFlagRow {
  const char* Name;
  const char* Key;
  const char* Text;
};
#include "QD_ConsoleShowFlagTable.inl"

struct FCustomFlag {
  FString Name;
  FString DisplayName;
};

std::mutex& CustomLock() {
  static std::mutex Lock;
  return Lock;
}
TArray<FCustomFlag>& CustomFlags() {
  static TArray<FCustomFlag> Flags;
  return Flags;
}

// Built once for the process: lower-cased name -> row.
const TMap<FString, int32>& DisplayTable() {
  static const TMap<FString, int32> Table = [] {
    TMap<FString, int32> Rows;
    for (int32 Index = 0; Index < static_cast<int32>(std::size(ShowFlagRows)); ++Index) {
      // Lower-casing here and in GetShowFlagDisplayName makes the lookup ignore case. If two rows
      // differ only in case, the later one wins.
      Rows[FString(ShowFlagRows[Index].Name).ToLower()] = Index;
    }
    return Rows;
  }();
  return Table;
}
}  // namespace

void IterateAllShowFlags(const std::function<bool(int32 Index, const FString& Name)>& Visitor) {
  for (int32 Index = 0; Index < NumBuiltInShowFlags; ++Index) {
    if (!Visitor(Index, ShowFlagRows[Index].Name)) return;
  }
  TArray<FCustomFlag> Custom;
  {
    std::lock_guard Guard(CustomLock());
    // Copied under the lock so that visitors run unlocked. The visitor in AddShowFlagSuggestions
    // calls GetShowFlagDisplayName, which takes the same non-recursive mutex and would otherwise
    // deadlock.
    Custom = CustomFlags();
  }
  for (int32 Index = 0; Index < Num(Custom); ++Index) {
    if (!Visitor(NumBuiltInShowFlags + Index, Custom[Index].Name)) return;
  }
}

int32 RegisterCustomShowFlag(const FString& Name, const FString& DisplayName) {
  std::lock_guard Guard(CustomLock());
  TArray<FCustomFlag>& Flags = CustomFlags();
  for (int32 Index = 0; Index < Num(Flags); ++Index) {
    // A name that is already registered returns its existing index, and the new DisplayName is
    // ignored.
    if (QD::Ascii::Equals(Flags[Index].Name, Name)) return NumBuiltInShowFlags + Index;
  }
  Flags.push_back({Name, DisplayName});
  return NumBuiltInShowFlags + Num(Flags) - 1;
}

void ResetCustomShowFlagsForTesting() {
  std::lock_guard Guard(CustomLock());
  CustomFlags().clear();
}

bool GetShowFlagDisplayName(const FString& Name, FText& OutText) {
  const TMap<FString, int32>& Table = DisplayTable();
  const auto It = Table.find(Name.ToLower());
  if (It != Table.end()) {
    const FShowFlagRow& Row = ShowFlagRows[It->second];
    OutText = FText::AsLocalizable("UnrealEd", Row.Key, Row.Text);
    return true;
  }
  {
    std::lock_guard Guard(CustomLock());
    for (const FCustomFlag& Flag : CustomFlags()) {
      // A custom flag without a display name falls through to the raw name and a false result.
      if (QD::Ascii::Equals(Flag.Name, Name) && !Flag.DisplayName.IsEmpty()) {
        OutText = FText::FromString(Flag.DisplayName);
        return true;
      }
    }
  }
  OutText = FText::FromString(Name);
  return false;
}

void AddShowFlagSuggestions(TArray<FAutoCompleteCommand>& List) {
  IterateAllShowFlags([&List](int32, const FString& Name) {
    FText Display;
    GetShowFlagDisplayName(Name, Display);
    FAutoCompleteCommand& Entry = List.emplace_back();
    Entry.Command = "Show " + Name;
    Entry.Desc = "Toggle show flag: " + Display.ToString();
    return true;
  });
}
