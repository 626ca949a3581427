#pragma once
// UDataAsset: the base of plain data assets, authored as documents and read by code; unlike a
// primary data asset it carries no asset id of its own.

#include "Object/Object.h"

class UDataAsset : public UObject {
  QD_CLASS(UDataAsset, UObject)
};
