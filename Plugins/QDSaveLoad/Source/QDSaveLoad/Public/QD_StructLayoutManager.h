#pragma once
// Struct layouts: for every struct level (a struct, a class, or one of their bases) a save
// document records which saved property sits at which position of that level's block in a
// positional Data array, and of which kind it was. Loading matches values to current
// properties by name through these layouts, so documents written before a type gained, lost
// or reordered properties still load.

#include <tsl/ordered_map.h>

#include <unordered_map>

#include "Core/CoreMinimal.h"
#include "Core/Json.h"
#include "Object/WeakObjectPtr.h"

class FProperty;
class UStruct;

struct FQD_PropertyLayout {
  // The property key: its name, or "<outermost container>.<inner>" for an inner property.
  FName Name;
  // The field class name the value was written with ("IntProperty", "ArrayProperty", ...).
  FName Type;
  // Top level: the slot within the level's block. Inner: the position among the container's
  // inner properties (0 for the element or key, 1 for a map's value).
  int32 LocalPropertyIndex = 0;
};

// The entries of one level, in registration order, keyed by Name.
class FQD_StructLayout {
 public:
  // An entry of the same name replaces the earlier one in place.
  void Add(const FQD_PropertyLayout& Entry);
  const FQD_PropertyLayout* Find(FName Name) const;
  int32 Num() const { return static_cast<int32>(Entries.size()); }
  bool IsEmpty() const { return Entries.empty(); }
  // Slots the level occupies in a Data array: its entries whose name holds no ".".
  int32 NumTopLevelEntries() const { return TopLevelEntries; }
  const auto& GetEntries() const { return Entries; }

 private:
  tsl::ordered_map<FName, FQD_PropertyLayout, TDefaultHash<FName>> Entries;
  // Counted as entries are added: restore asks for it once per level of every object.
  int32 TopLevelEntries = 0;
};

// One save-load object's table of layouts, keyed by the full path name of each level.
class FQD_StructLayoutManager {
 public:
  // Registers the type's levels, each once, with the filter of its first registration. Every
  // use of a type within one table must use the same filter.
  static void RegisterStructLayout(FQD_StructLayoutManager& Table, const UStruct* Struct, uint64 Filter);
  // Sets "StructLayouts" of Root: one member per level that has entries.
  static void WriteStructLayouts(const FQD_StructLayoutManager& Table, const TSharedPtr<FJsonObject>& Root);
  // Takes every layout of Root's "StructLayouts", replacing the table's layout of the same path.
  // False (and a warning) when Root has none.
  static bool ReadStructLayouts(FQD_StructLayoutManager& Table, const TSharedPtr<FJsonObject>& Root);

  const FQD_StructLayout* FindLayout(const FString& Path) const;
  bool Contains(const FString& Path) const { return FindLayout(Path) != nullptr; }
  int32 Num() const { return static_cast<int32>(Layouts.size()); }
  void Empty() {
    Layouts.clear();
    ForgetLookups();
  }

  // The same answers found by the level or property itself, which a load asks for every object
  // and value: each is worked out (building the level's path and the property's key) once per
  // table until its layouts change. Game thread, like the rest of a save-load object.
  const FQD_StructLayout* FindLayout(const UStruct* Struct);
  struct FPropertyMatch {
    // The property's entry in its owner's layout; none without one.
    const FQD_PropertyLayout* Entry = nullptr;
    // The entry's saved kind is one the property reads (QD_JsonUtilities::IsCompatibleProperty).
    bool bCompatible = false;
  };
  FPropertyMatch FindPropertyMatch(const FProperty* Property);

 private:
  void ForgetLookups() {
    StructLookups.clear();
    PropertyLookups.clear();
  }

  tsl::ordered_map<FString, FQD_StructLayout, FStringCaseInsensitiveHash, FStringCaseInsensitiveEqual> Layouts;
  // The weak pointers tell a live type apart from a later one at the same address; a property
  // lives as long as the struct that owns it.
  struct FStructLookup {
    FWeakObjectPtr Struct;
    const FQD_StructLayout* Layout = nullptr;
  };
  struct FPropertyLookup {
    FWeakObjectPtr Owner;
    const UStruct* OwnerStruct = nullptr;
    FPropertyMatch Match;
  };
  std::unordered_map<const UStruct*, FStructLookup> StructLookups;
  std::unordered_map<const FProperty*, FPropertyLookup> PropertyLookups;
};
