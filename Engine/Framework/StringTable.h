#pragma once
// UStringTable: an asset of localisable source strings by key, known to text by its table id.

#include "Object/Object.h"

class UStringTable : public UObject {
  QD_CLASS(UStringTable, UObject)
  // The id texts use to name the table; the asset's own name when none is set.
  FName GetStringTableId() const { return StringTableId.IsNone() ? GetFName() : StringTableId; }

  FName StringTableId;
  TMap<FString, FString> Entries;

  // A loaded table by its id; none for an id no loaded table has.
  static const UStringTable* FindTable(FName TableId);
  // The text of the entry (namespace the table id, key the key); the missing-entry text when
  // the table or the entry is missing.
  static FText FindTableText(FName TableId, const FString& Key);
  static FText GetMissingEntryText() { return FText::FromString("<MISSING STRING TABLE ENTRY>"); }
};
