#pragma once

#include <array>

// The minimized window's icon: one red dot swinging along the arc.
namespace IconAnimation {

// The frame shown at each step: 0 to 10 and back to 1.
inline constexpr std::array<int, 20> Frames{0,  1, 2, 3, 4, 5, 6, 7, 8, 9,
                                            10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

inline constexpr int FrameInterval = 100;   // ms
inline constexpr int CaptionInterval = 300; // ms

} // namespace IconAnimation
