/*
 * Refills the combo from scratch on each call, so repeated layout steps add no duplicate rows, and
 * selects the stored index last, without notification.
 */
#include "beats/CollectionCombo.h"

#include "beats/BeatLibrary.h"

int fillCollectionCombo (MyScrollableCombo& combo, const BeatLibrary& library, int x, int y, bool withAll)
{
    combo.setComboBounds (x, y, 200, 200);
    combo.clear();
    if (withAll)
        combo.addItem ("All", -1);
    const auto names = library.getCollectionNames();
    for (int i = 0; i < names.size(); ++i)
        combo.addItem (names[i], i);
    const int index = library.getLastCollectionIndex();
    combo.setSelectedId (index, false);
    return index;
}
