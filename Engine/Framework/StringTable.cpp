#include "Framework/StringTable.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UStringTable, QDFramework) {
  R.Property("StringTableId", &UStringTable::StringTableId, CPF_Edit);
  R.Property("Entries", &UStringTable::Entries, CPF_Edit);
}
