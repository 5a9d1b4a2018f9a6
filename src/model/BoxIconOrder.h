#pragma once

#include <array>

namespace tq
{
// Icon numbers the box icon pickers offer, in their order: "Blank", then every instrument and music
// icon once, with "Vibra Slap" (264) among the percussion right after "Guiro" (125). Numbers only:
// the drawings live with the icon set.
extern const std::array<int, 226> boxIconOrder;
} // namespace tq
