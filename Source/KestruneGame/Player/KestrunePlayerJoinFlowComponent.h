#pragma once
// UKestrunePlayerJoinFlowComponent: the anchor of the join flow; scripts implement the flow's
// init states on it.

#include "Framework/GameFrameworkComponent.h"

class UKestrunePlayerJoinFlowComponent : public UGameFrameworkComponent, public IGameFrameworkInitStateInterface {
  QD_CLASS(UKestrunePlayerJoinFlowComponent, UGameFrameworkComponent)
};
