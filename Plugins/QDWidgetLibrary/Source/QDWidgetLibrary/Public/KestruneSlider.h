#pragma once
// UKestruneSlider: a slider whose mouse may move it in steps, switched at run time.

#include "UI/Slider.h"

class UKestruneSlider : public USlider {
  QD_CLASS(UKestruneSlider, USlider)
};
