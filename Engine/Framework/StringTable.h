#pragma once
// UStringTable: an asset of localisable source strings by key, known to text by its table id.

#include "Object/Object.h"

class UStringTable : public UObject {
  QD_CLASS(UStringTable, UObject)
  // The id texts use to name the table; the asset's own name when none is set.
  FName GetStringTableId() const { return StringTableId.IsNone() ? GetFName() : StringTableId; }

  FName StringTableId;
  TMap<FString, FString> Entries;
};
