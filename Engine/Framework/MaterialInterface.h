#pragma once
// A material asset as a data record: what a brush or mesh would draw with, by name. The headless
// layer compiles no shaders, so the record has no parameters; it is only something to point at.

#include "Core/CoreMinimal.h"
#include "Object/Object.h"

class UMaterialInterface : public UObject {
  QD_CLASS(UMaterialInterface, UObject)
};
