#pragma once
// The common plug-ins' rule for their subsystems: the base is made only when the game has no
// subclass of its own that can be made, so that the game's class stands in its place.

class UClass;

namespace QD::UI {
bool HasInstantiableSubclass(const UClass* Class);
}  // namespace QD::UI
