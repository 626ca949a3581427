#pragma once
// The linear blend every render record uses: From + (To - From) x W, channel by channel for
// colours and vectors.

template <typename T>
T LerpLinear(const T& From, const T& To, float W) {
  return From + (To - From) * W;
}
