#pragma once
// The controller a local player plays through, as the input layer sees it: the player
// controller lives above this layer and implements it.

class ULocalPlayer;
class UEnhancedPlayerInput;

class IEnhancedInputPlayerOwner {
 public:
  virtual ~IEnhancedInputPlayerOwner() = default;
  // This machine's player behind the controller; none for a remote player's controller.
  virtual ULocalPlayer* GetLocalPlayer() const = 0;
  virtual UEnhancedPlayerInput* GetPlayerInput() = 0;
};
