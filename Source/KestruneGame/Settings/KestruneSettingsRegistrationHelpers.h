#pragma once
// Helpers the classes implemented beside this header share.

#include "Object/Reflection.h"
#include "World/Engine.h"

namespace SettingsRegistration {
constexpr EPropertyFlags ConfigEdit = CPF_Config | CPF_Edit;

// The class default object when it is of the class.
template <class T>
const T* GetSettingsDefault() {
  return Cast<T>(T::StaticClass()->GetDefaultObject());
}
}  // namespace SettingsRegistration
