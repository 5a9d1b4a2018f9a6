/*
 * Runs a dialog as a chain of selections: a collection fills the preset list, a preset fills the
 * variant list, and a variant loads the beat that the preview, the audition and the import use.
 * Note order, translation and group are written to the processor's shared preview player, so an
 * audition sounds them and hide must switch the translation off again. The tempo and speed buttons
 * hold their choice in their own active flags, read when an audition starts. prepareLayout has to
 * run before the dialog is used, because the initialising flag starts at 1 and blocks the
 * group-dependent steps until the lists are filled.
 */
#include "beats/LoadBeatModal.h"

#include "beats/BeatLibrary.h"
#include "beats/BeatPreviewPlayer.h"
#include "beats/CollectionCombo.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/MidiMappings.h"
#include "tqgui/Fonts.h"
#include "tqgui/MaterialIcons.h"

#include <limits>
#include <numeric>

namespace MI = tq::MaterialIcons;

namespace
{
std::vector<int> identityNoteOrder()
{
    // Entry n holds n, so a note looked up here comes out unchanged: 36 gives 36.
    std::vector<int> table (MidiMappings::numNotes);
    std::iota (table.begin(), table.end(), 0);
    return table;
}

// The group key map's translation for a beat: identity, with every mapped pair whose notes both lie
// in 0-127 in place.
std::vector<int> keyMapTranslation (const MidiMappings& mappings, const juce::var& beat, int group, bool& available)
{
    // Starting from identity means that notes without a pair keep their value.
    auto table = identityNoteOrder();
    const auto mapping = mappings.getMidiMapping (beat, group);
    // False means the group has no mapping array for this beat; the returned table is then plain
    // identity and can still be applied without effect.
    available = mapping.isArray();
    if (const auto* pairs = mapping.getArray())
    {
        for (const auto& pair : *pairs)
        {
            // A missing field reads as -1, which is no valid note, so the pair is skipped. A pair
            // with source 36 and dest 40 sets entry 36 to 40; if two pairs share a source, the
            // later one wins.
            const int source = BeatFormat::readInt (pair, "source", -1), dest = BeatFormat::readInt (pair, "dest", -1);
            if (BeatFormat::isValidNote (source) && BeatFormat::isValidNote (dest))
                table[(size_t) source] = dest;
        }
    }
    return table;
}
} // namespace

// Builds the controls at position 0, 0, since prepareLayout places them later, and wires their
// callbacks. The processor may be null, so callbacks that reach through it test it first.
LoadBeatModal::LoadBeatModal (KrAudioProcessor* p)
    : processor (p),
      preview (p),
      playBtn (widgetTheme.iconButton, MI::play_arrow, "Play", 0, 0, 200),
      translationCheckbox (widgetTheme.checkbox, "Use Translation Table", 0, 0, 200),
      dawBtn (widgetTheme.button, "DAW", 0, 0, 50),
      presetBtn (widgetTheme.button, "Preset", 0, 0, 50),
      halfBtn (widgetTheme.button, "1/2x", 0, 0, 40),
      oneBtn (widgetTheme.button, "1x", 0, 0, 40),
      doubleBtn (widgetTheme.button, "2x", 0, 0, 40),
      resetBtn (widgetTheme.button, "Reset", 0, 0, 60),
      groupsBtn (widgetTheme.button, "Groups", 0, 0, 60),
      randomBtn (widgetTheme.button, "Random", 0, 0, 60)
{
    setTitle ("LOAD BEAT");
    setActionText ("Import");
    setCloseText ("Close");
    width = 620;
    height = 400;
    hasAction = true;

    // Sized before the first variant is shown: the preview takes its cell sizes from its own size.
    preview.setSize (185, 185);
    addChildComponent (preview);
    for (auto* c : std::initializer_list<juce::Component*> { &playBtn, &groupCombo, &translationCheckbox, &dawBtn, &presetBtn,
                                                            &halfBtn, &oneBtn, &doubleBtn, &resetBtn, &groupsBtn, &randomBtn,
                                                            &presetList, &variantList, &collectionCombo })
        addAndMakeVisible (c);
    // Stays disabled until updateTranslationTable finds a mapping for the beat and the group.
    translationCheckbox.setDisabled (true);

    playBtn.setOnMouseUp ([this] (const juce::MouseEvent&) { playing ? stop() : play(); });
    // The id is the collection's index, or -1 for "All". It is stored before the refresh because
    // refreshPresetList lists the beats of collectionIndex.
    collectionCombo.setOnChange ([this] (int id) {
        if (processor == nullptr)
            return;
        processor->getBeatLibrary().setLastCollectionIndex (id);
        collectionIndex = id;
        refreshPresetList();
    });
    // presetId has to be set before refreshVariantList, which looks up the preset's name from it
    // to collect the variants.
    presetList.setOnChange ([this] (int id) {
        if (processor == nullptr)
            return;
        processor->getBeatLibrary().setLastBeatPresetId (id);
        presetId = id;
        presetName = processor->getBeatLibrary().getBeatName (id);
        refreshVariantList();
        repaint();
    });
    variantList.setOnChange ([this] (int id) { selectVariant (id); });
    groupCombo.setOnChange ([this] (int id) {
        if (processor == nullptr)
            return;
        processor->getBeatPreview().group = juce::jlimit (1, 8, id);
        updateTranslationTable (id);
        // An order made by Groups or Random was built for one group, so choosing another group
        // drops it. While the dialog is being filled the order is left alone.
        if (initialising == 0)
            resetNoteOrder();
    });
    translationCheckbox.setOnMouseUp ([this] (const juce::MouseEvent&) {
        translationCheckbox.selected = ! translationCheckbox.selected;
        translationCheckbox.repaint();
        // Takes effect on the player directly, without restarting a running audition. Import reads
        // the checkbox itself, not this flag.
        if (processor != nullptr)
            processor->getBeatPreview().useTranslation = translationCheckbox.selected;
    });
    dawBtn.setOnMouseUp ([this] (const juce::MouseEvent&) { setTempoSource (true); });
    presetBtn.setOnMouseUp ([this] (const juce::MouseEvent&) { setTempoSource (false); });
    halfBtn.setOnMouseUp ([this] (const juce::MouseEvent&) { setSpeed (0.5f); });
    oneBtn.setOnMouseUp ([this] (const juce::MouseEvent&) { setSpeed (1.0f); });
    doubleBtn.setOnMouseUp ([this] (const juce::MouseEvent&) { setSpeed (2.0f); });
    resetBtn.setOnMouseUp ([this] (const juce::MouseEvent&) { resetNoteOrder(); });
    groupsBtn.setOnMouseUp ([this] (const juce::MouseEvent&) {
        if (initialising != 0 || processor == nullptr)
            return;
        const auto chosen = processor->getBeatLibrary().fetchBeat (variantList.getSelectedId());
        const auto order = processor->getMidiMappings().buildNoteMap (chosen, groupCombo.getSelectedId());
        setNoteOrder ({ order.begin(), order.end() });
        // At most one of Groups and Random is lit. With neither lit, the notes keep their own
        // order.
        setActive (groupsBtn, true);
        setActive (randomBtn, false);
    });
    randomBtn.setOnMouseUp ([this] (const juce::MouseEvent&) {
        if (initialising != 0 || processor == nullptr)
            return;
        const auto order = processor->getMidiMappings().getKeyMapNotes (groupCombo.getSelectedId());
        setNoteOrder ({ order.begin(), order.end() });
        setActive (randomBtn, true);
        setActive (groupsBtn, false);
    });
}

LoadBeatModal::~LoadBeatModal()
{
    // The editor is going with the dialog open: its note order and translation must not stay on the
    // preview player, where the beat box's own Play would sound them.
    if (isVisible())
        hide();
    // Covers a dialog that was already hidden, for which hide did not run here.
    stopTimer();
}

// The active flag is more than looks: sourceTempo and auditionTempo read it from the Preset, 1/2x
// and 2x buttons, so these buttons must be switched through here to keep state and display
// together.
void LoadBeatModal::setActive (MyButton& button, bool on)
{
    button.active = on;
    button.selected = on;
    button.repaint();
}

//==============================================================================
void LoadBeatModal::prepareLayout()
{
    if (processor == nullptr)
        return;
    auto& library = processor->getBeatLibrary();
    // Held at 1 while the lists are filled, so that group changes neither rebuild the translation
    // table nor reset the note order halfway through.
    initialising = 1;
    // refreshVariantList enables Play again once it has a variant to select.
    playBtn.setDisabled (true);
    initAction();

    collectionIndex = fillCollectionCombo (collectionCombo, library, x + 5, y + 5, true);

    playBtn.setTopLeftPosition (x + 210, y + 35);
    preview.setBounds (x + 420, y + 200, 185, 185);
    // The order matters: the presets need collectionIndex from above, and the variants need the
    // presetId that refreshPresetList works out.
    refreshPresetList();
    refreshVariantList();

    groupCombo.setComboBounds (x + 415, y + 5, 200, 200);
    translationCheckbox.setTopLeftPosition (x + 415, y + 35);
    dawBtn.setTopLeftPosition (x + 500, y + 70);
    presetBtn.setTopLeftPosition (x + 555, y + 70);
    halfBtn.setTopLeftPosition (x + 445, y + 105);
    oneBtn.setTopLeftPosition (x + 490, y + 105);
    doubleBtn.setTopLeftPosition (x + 535, y + 105);
    resetBtn.setTopLeftPosition (x + 420, y + 150);
    groupsBtn.setTopLeftPosition (x + 485, y + 150);
    randomBtn.setTopLeftPosition (x + 550, y + 150);

    groupCombo.clear();
    const auto& mappings = processor->getMidiMappings();
    for (int g = 1; g <= MidiMappings::numGroups; ++g)
    {
        const auto keyMap = mappings.getGroupKeyMap (g);
        // The combo ids are the 1-based group numbers. Group 3 without a named key map reads "3 -
        // Undefined".
        const auto name = keyMap.hasProperty ("name") ? keyMap["name"].toString() : juce::String ("Undefined");
        groupCombo.addItem (juce::String (g) + " - " + name, g);
    }
    // Selected without notification, so the group handler, which writes to the preview player,
    // does not run during layout.
    groupCombo.setSelectedId (processor->getContext().settings.getProperty (IDs::beatGroup, 1), false);
    initialising = 0;
}

void LoadBeatModal::refreshPresetList()
{
    auto& library = processor->getBeatLibrary();
    presetList.setListBounds (x + 5, y + 35, 200, height - 40);
    presetList.clear();
    // A preset is a beat name, and several variants can share it. Each name gets one row, carrying
    // the id of its first entry: "Rock" with ids 4 and 7 is listed once, as 4.
    juce::StringArray seen;
    for (const auto& entry : library.getBeatsInCollection (collectionIndex))
    {
        const auto name = BeatFormat::readText (entry, IDs::y, "Unknown");
        if (seen.contains (name))
            continue;
        seen.add (name);
        presetList.addItem (name, BeatFormat::readInt (entry, IDs::id, 0));
    }

    // The stored preset is selected again only if the collection stored in the settings contains
    // it; otherwise presetId stays -1 and refreshVariantList lists nothing. An entry without an id
    // reads as -1, so even if it matches an unset last preset, presetId remains -1.
    const int last = library.getLastBeatPresetId();
    presetId = -1;
    const auto lastCollection = processor->getContext().settings.getProperty (IDs::lastCollectionId, "1").toString();
    for (const auto& entry : library.getBeatsByCollectionId (lastCollection))
        if (BeatFormat::readInt (entry, IDs::id, -1) == last)
            presetId = last;
    if (presetId != -1)
        presetList.setSelectedId (presetId);
    // The name above the variants stays the last chosen preset's, as the variants do, while another
    // collection does not list it.
    presetName = last == -1 ? juce::String ("Not Selected") : library.getBeatName (last);
    repaint();
}

void LoadBeatModal::refreshVariantList()
{
    auto& library = processor->getBeatLibrary();
    variantList.setListBounds (x + 210, y + 70, 200, height - 75);
    variantList.clear();
    // Without a preset the list is left empty, while variantId and beat keep what they held.
    if (presetId == -1)
        return;

    const auto name = library.getBeatName (presetId);
    // Searches the whole library and not just the shown collection, so variants of the same name
    // from other collections are listed too.
    if (const auto* entries = library.getBeats().getArray())
        for (const auto& entry : *entries)
            if (BeatFormat::readText (entry, IDs::y, "Unknown") == name)
                variantList.addItem (BeatFormat::readText (entry, IDs::b, "Verse"), BeatFormat::readInt (entry, IDs::id, -1));

    const int last = library.getLastBeatVariantId();
    // The default variant is used unless the last chosen one belongs to the same preset. With
    // preset 4 named "Rock", a last variant 7 also named "Rock" is kept, but a last variant 9
    // named "Funk" gives way to the default of 4.
    int choice = library.getDefaultVariantId (presetId);
    if (last == presetId)
        choice = last;
    else if (last != -1)
    {
        const auto presetBeat = library.findBeat (presetId), lastBeat = library.findBeat (last);
        // The two fallback texts differ on purpose: two beats that both lack a name must not count
        // as the same preset.
        if (BeatFormat::readText (presetBeat, IDs::y, "pn") == BeatFormat::readText (lastBeat, IDs::y, "un"))
            choice = last;
    }
    variantId = choice;
    if (variantId != -1)
    {
        variantList.setSelectedId (variantId);
        // Loads the beat and its preview before Play is enabled, since play does nothing without a
        // beat.
        selectVariant (variantId);
        playBtn.setDisabled (false);
        playBtn.repaint();
    }
}

void LoadBeatModal::selectVariant (int id)
{
    if (processor == nullptr)
        return;
    processor->getBeatLibrary().setLastBeatVariantId (id);
    variantId = id;
    // A running audition is stopped before the beat is replaced. The delayed restart calls play,
    // which loads whatever beat is current by then.
    restartIfPlaying();
    beat = processor->getBeatLibrary().fetchBeat (id);
    preview.setBeat (beat);
}

void LoadBeatModal::updateTranslationTable (int group)
{
    // Needs a loaded beat, because the mapping is looked up for the beat and the group together.
    if (initialising != 0 || ! beat.isObject() || processor == nullptr)
        return;
    auto& player = processor->getBeatPreview();
    bool available = false;
    player.translationTable = keyMapTranslation (processor->getMidiMappings(), beat, group, available);
    player.translationAvailable = available;
    translationCheckbox.setDisabled (! available);
    translationCheckbox.repaint();
}

//==============================================================================
int LoadBeatModal::sourceTempo() const
{
    const int project = processor->getContext().settings.getProperty (IDs::bpm, 100);
    // The processor must not be null here; play and paint test it before they get this far. A beat
    // without its own tempo falls back to the project's, which is 100 when unset.
    return presetBtn.active ? BeatFormat::readInt (beat, IDs::t, project) : project;
}

int LoadBeatModal::auditionTempo() const
{
    const int tempo = sourceTempo();
    // A tempo of 125 gives 62.5 and is cut to 62.
    if (halfBtn.active)
        return (int) (tempo * 0.5);
    if (doubleBtn.active) // a beat's "t" may be any int: twice it must not overflow
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(),
                                   (juce::int64) tempo * 2);
    return tempo;
}

// Does nothing while an audition is already running, so a late restart timer cannot start the beat
// twice.
void LoadBeatModal::play()
{
    if (! beat.isObject() || playing || processor == nullptr)
        return;
    playing = true;
    playBtn.setIcon (MI::stop);
    playBtn.setText ("Stop");
    playBtn.active = true;
    playBtn.repaint();
    auto& player = processor->getBeatPreview();
    player.loadBeat (beat);
    // The tempo is handed over once, at the start, which is why a change of tempo source or speed
    // has to restart the audition.
    player.play (auditionTempo());
}

void LoadBeatModal::stop()
{
    // Leaves the shared player alone when this dialog did not start it; hide relies on this, as it
    // calls stop regardless.
    if (! playing)
        return;
    playing = false;
    if (processor != nullptr)
        processor->getBeatPreview().stop();
    playBtn.setIcon (MI::play_arrow);
    playBtn.setText ("Play");
    playBtn.active = false;
    playBtn.repaint();
}

// Changes that follow quickly share one restart. The first stops the audition and starts the
// timer; a second one 120 ms later finds playing false and returns, so the beat starts about 200
// ms after the first change with both applied.
void LoadBeatModal::restartIfPlaying()
{
    if (! playing)
        return;
    stop();
    startTimer (restartDelayMs);
}

void LoadBeatModal::timerCallback()
{
    if (variantId != -1)
        play();
    // JUCE timers repeat, so it is stopped after the first call to give a single restart.
    stopTimer();
}

void LoadBeatModal::setTempoSource (bool daw)
{
    setActive (dawBtn, daw);
    setActive (presetBtn, ! daw);
    restartIfPlaying();
    // The BPM text drawn by paint depends on the source. setSpeed needs no such repaint, because
    // the text leaves out the speed factor.
    repaint();
}

void LoadBeatModal::setSpeed (float factor)
{
    // Comparing floats exactly works because 0.5, 1 and 2 have exact binary forms and the callers
    // pass just these. Any other factor would light no button and audition at normal speed.
    setActive (halfBtn, factor == 0.5f);
    setActive (oneBtn, factor == 1.0f);
    setActive (doubleBtn, factor == 2.0f);
    restartIfPlaying();
}

void LoadBeatModal::resetNoteOrder()
{
    setNoteOrder (identityNoteOrder());
    setActive (randomBtn, false);
    setActive (groupsBtn, false);
}

void LoadBeatModal::setNoteOrder (std::vector<int> order)
{
    // Readers index the table by note number, so a table of another length is refused and the
    // former order stays.
    if (order.size() != (size_t) MidiMappings::numNotes)
        return;
    // The player gets a copy first and the preview then takes the original; the other way round,
    // the player would receive a moved-from vector.
    if (processor != nullptr)
        processor->getBeatPreview().noteOrder = order;
    preview.noteOrder = std::move (order);
    preview.repaint();
}

//==============================================================================
void LoadBeatModal::show()
{
    // Beats saved since the last layout step (this instance's or another's) are listed at once.
    if (processor != nullptr && initialising == 0)
    {
        refreshPresetList();
        refreshVariantList();
        // The dialog opens on the group of the box it loads into, which the beat box editor left in
        // "beatGroup": Import gives the box the group shown here. Another group than the one shown
        // is taken as if chosen (its translation, the note order set back).
        const int boxGroup = juce::jlimit (1, MidiMappings::numGroups, (int) processor->getContext().settings.getProperty (IDs::beatGroup, 1));
        if (groupCombo.getSelectedId() != boxGroup)
            groupCombo.setSelectedId (boxGroup, true);
    }
    setVisible (true);
    if (processor != nullptr)
    {
        auto& player = processor->getBeatPreview();
        player.beatDialogOpen = true;
        // Set together with the tick below, so that the player and the checkbox agree each time
        // the dialog opens.
        player.useTranslation = true;
    }
    translationCheckbox.selected = true;
    translationCheckbox.repaint();
    // After a hide nothing is playing, so these two calls set the buttons without scheduling a
    // restart.
    setTempoSource (true);
    setSpeed (1.0f);
    // The preview followed the play position until the dialog last hid.
    if (beat.isObject())
        preview.setBeat (beat);
}

void LoadBeatModal::hide()
{
    stop();
    // A restart may still be pending from a recent change; left running, it would start an
    // audition after the dialog has gone.
    stopTimer();
    if (processor != nullptr)
    {
        auto& player = processor->getBeatPreview();
        player.useTranslation = false;
        player.beatDialogOpen = false;
    }
    preview.unsubscribeEvents();
    setVisible (false);
    if (processor != nullptr)
        processor->getContext().modalBus.emit (ModalTypes::beatModalClosed, {});
}

juce::var LoadBeatModal::remappedCopy (const juce::var& source, int group, bool translate) const
{
    // A juce var refers to its object rather than holding it, so the notes are changed on a deep
    // copy; otherwise the dialog's own beat would be altered with each import.
    auto copy = source.clone();
    auto* tracks = copy[IDs::g].getArray();
    if (tracks == nullptr || processor == nullptr)
        return copy;
    // First pass: the note order. The translation below then works on its result, so with order 36
    // to 38 and table 38 to 40, a track on 36 ends on 40. A track without a note counts as the
    // default note here.
    const auto& order = processor->getBeatPreview().noteOrder;
    for (auto& track : *tracks)
        if (auto* object = track.getDynamicObject())
        {
            const int n = BeatFormat::readInt (track, IDs::n, BeatFormat::defaultNote);
            if (BeatFormat::isValidNote (n) && (size_t) n < order.size())
                object->setProperty (IDs::n, order[(size_t) n]);
        }
    if (! translate)
        return copy;

    bool available = false;
    // The available flag is not needed: without a mapping the table is identity, and the test
    // below then changes nothing.
    const auto table = keyMapTranslation (processor->getMidiMappings(), copy, group, available);
    for (auto& track : *tracks)
        if (auto* object = track.getDynamicObject())
        {
            const int n = BeatFormat::readInt (track, IDs::n, -1);
            if (BeatFormat::isValidNote (n) && table[(size_t) n] != n)
                object->setProperty (IDs::n, table[(size_t) n]);
        }
    return copy;
}

void LoadBeatModal::doAction()
{
    if (! beat.isObject() || processor == nullptr)
        return;
    const int group = groupCombo.getSelectedId();
    processor->getBeatPreview().useTranslation = false;
    auto& context = processor->getContext();
    // Stored before the event goes out, so that a listener reading the group finds the one shown
    // in the dialog.
    context.settings.setProperty (IDs::beatGroup, group, nullptr);
    // Must come after the note order is final, as remappedCopy reads it from the preview player.
    const auto chosen = remappedCopy (beat, group, translationCheckbox.selected);
    context.modalBus.emit (ModalTypes::beatChosen, chosen);
    hide();
}

void LoadBeatModal::paint (juce::Graphics& g)
{
    MyModal::paint (g);
    // Colours are ARGB: alpha 0x1a is 26 of 255, about a tenth white. The two panels lie behind
    // the tempo and speed buttons and behind the note order buttons, so their offsets must follow
    // those in prepareLayout.
    g.setColour (juce::Colour (0x1affffffu));
    g.fillRect (x + 415, y + 60, 200, 80);
    g.fillRect (x + 415, y + 145, 200, 35);
    g.setColour (juce::Colour (0x99ffffffu));
    g.setFont (tq::Fonts::robotoMedium().withHeight (16.0f));
    g.drawText (presetName, juce::Rectangle<int> (x + 210, y + 5, 200, 30), juce::Justification::centred, true);
    // Shows the tempo before the speed factor, so 2x does not change the number.
    if (processor != nullptr)
        g.drawText (juce::String (sourceTempo()) + " BPM", juce::Rectangle<int> (x + 430, y + 67, 70, 30), juce::Justification::topLeft, true);
}
