#include "Framework/StringTable.h"

#include "Object/UObjectGlobals.h"
#include "Object/Reflection.h"
#include "Object/WeakObjectPtr.h"

QD_IMPLEMENT_CLASS(UStringTable, QDFramework) {
  QD_PROPERTY(R, StringTableId, CPF_Edit);
  QD_PROPERTY(R, Entries, CPF_Edit);
}

const UStringTable* UStringTable::FindTable(FName TableId) {
  if (TableId.IsNone()) return nullptr;
  // Texts of one screen ask for one table hundreds of times: the last table found per id is
  // kept (weakly) so only a miss walks the objects.
  static TMap<FName, TWeakObjectPtr<UStringTable>> Found;
  if (const auto It = Found.find(TableId); It != Found.end()) {
    const UStringTable* Table = It->second.Get();
    if (IsValid(Table) && Table->GetStringTableId() == TableId) return Table;
  }
  for (UStringTable* Table : TObjectRange<UStringTable>(false)) {
    if (IsValid(Table) && Table->GetStringTableId() == TableId) {
      Found[TableId] = Table;
      return Table;
    }
  }
  return nullptr;
}

FText UStringTable::FindTableText(FName TableId, const FString& Key) {
  const UStringTable* Table = FindTable(TableId);
  if (!Table) return GetMissingEntryText();
  const auto Entry = Table->Entries.find(Key);
  if (Entry == Table->Entries.end()) return GetMissingEntryText();
  return FText::AsLocalizable(TableId.ToString(), Key, Entry->second);
}
