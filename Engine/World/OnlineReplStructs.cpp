#include "World/OnlineReplStructs.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FUniqueNetIdRepl, Engine) {
  R.Property("Id", &FUniqueNetIdRepl::Id);
  R.Property("Type", &FUniqueNetIdRepl::Type);
}
