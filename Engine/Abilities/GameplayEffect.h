#pragma once
// UGameplayEffect: the base of gameplay effect classes. An effect is applied by class; its
// class default object describes it.

#include "Object/Class.h"
#include "Object/Object.h"

class UGameplayEffect : public UObject {
  QD_CLASS(UGameplayEffect, UObject)
};
