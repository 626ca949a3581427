#pragma once
// Script argument types: each accepts a provider of its value type or a plain value, which
// becomes a constant provider.

#include "BtProvider.h"

#define QD_BT_DECLARE_ARG(TypeName)                          \
  struct FBt##TypeName##Arg {                                \
    QD_STRUCT(FBt##TypeName##Arg)                            \
    TObjectPtr<UBt##TypeName##Provider> Provider;            \
    UBt##TypeName##Provider* Get() const { return Provider; } \
  };

QD_BT_DECLARE_ARG(Vector)
QD_BT_DECLARE_ARG(Actor)
QD_BT_DECLARE_ARG(Object)
QD_BT_DECLARE_ARG(Class)
QD_BT_DECLARE_ARG(Bool)
QD_BT_DECLARE_ARG(Int)
QD_BT_DECLARE_ARG(Float)
QD_BT_DECLARE_ARG(Name)
QD_BT_DECLARE_ARG(Duration)
QD_BT_DECLARE_ARG(Tag)
QD_BT_DECLARE_ARG(Tags)
#undef QD_BT_DECLARE_ARG
