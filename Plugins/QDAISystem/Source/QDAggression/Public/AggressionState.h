#pragma once
// How aggressive a creature is, for scripts and data to classify it.

#include "Object/Class.h"

enum class EAggressionState : uint8 { Neutral = 0, Threatening = 1, Dangerous = 2 };
QD_DECLARE_ENUM(EAggressionState)
