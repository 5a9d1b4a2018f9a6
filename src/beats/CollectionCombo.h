#pragma once

#include "widgets/MyCombos.h"

class BeatLibrary;

// Both beat dialogs' list of library collections: placed at (x, y), 200 wide with a 200 pop-up,
// filled with the collections (ids 0, 1, 2 ... in the library's order, after "All" with id -1 when
// asked for) and showing the library's last collection without notification. Returns that index.
int fillCollectionCombo (MyScrollableCombo& combo, const BeatLibrary& library, int x, int y, bool withAll);
