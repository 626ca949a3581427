#include "Framework/NavigationInvokerComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UNavigationInvokerComponent, QDFramework) {
  R.Property("TileGenerationRadius", &UNavigationInvokerComponent::TileGenerationRadius, CPF_Edit);
  R.Property("TileRemovalRadius", &UNavigationInvokerComponent::TileRemovalRadius, CPF_Edit);
}
