#include "Framework/StringTable.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UStringTable, QDFramework) {
  QD_PROPERTY(R, StringTableId, CPF_Edit);
  QD_PROPERTY(R, Entries, CPF_Edit);
}
