#pragma once
// UCommonGameViewportClient: the common-game viewport client that game viewport clients derive
// from; it adds nothing to the engine's client here.

#include "UI/GameViewportClient.h"

class UCommonGameViewportClient : public UGameViewportClient {
  QD_CLASS(UCommonGameViewportClient, UGameViewportClient)
};
