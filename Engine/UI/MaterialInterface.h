#pragma once
// A material as a data record: what a brush or mesh would draw with, by name. The headless
// layer compiles no shaders, so the record has no parameters.

#include "Core/CoreMinimal.h"
#include "Object/Object.h"

class UMaterialInterface : public UObject {
  QD_CLASS(UMaterialInterface, UObject)
};
