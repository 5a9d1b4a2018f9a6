/*
 * Collects a collection, name and variant for a beat and appends a copy of it to the beat library.
 * setBeat supplies the beat and its suggested texts, show lays the dialog out, and an edit of
 * either text field goes through updateSaveButton, which asks pairTaken whether Save may be used.
 * doAction checks again, writes the texts into the beat and adds a clone to the library. While
 * initialising is nonzero, a collection change leaves the name and variant alone.
 */
#include "beats/SaveBeatModal.h"

#include "beats/BeatFormat.h"
#include "beats/BeatLibrary.h"
#include "beats/CollectionCombo.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/JsonText.h"
#include "tqgui/MaterialIcons.h"

namespace MI = tq::MaterialIcons;

SaveBeatModal::SaveBeatModal (KrAudioProcessor* p)
    : processor (p),
      addIcon (widgetTheme.iconButton, MI::add, {}, 0, 0, 25),
      searchIcon (widgetTheme.iconButton, MI::search, {}, 0, 0, 25)
{
    setTitle ("SAVE Beat");
    setActionText ("Save");
    setCloseText ("Close");
    width = 1000;
    height = 550;
    hasAction = true;

    for (auto* c : std::initializer_list<juce::Component*> { &collectionCombo, &addIcon, &searchIcon, &nameField, &variantField })
        addAndMakeVisible (c);
    for (auto* field : { &nameField, &variantField })
    {
        field->setLookAndFeel (&lookAndFeel);
        lookAndFeel.applyTextStyle (*field);
        field->onTextChange = [this] { updateSaveButton(); };
    }
    collectionCombo.setOnChange ([this] (int index) {
        if (processor == nullptr)
            return;
        // The choice is recorded in the library even while initialising; just the field texts
        // wait.
        processor->getBeatLibrary().setLastCollectionIndex (index);
        collectionIndex = index;
        if (initialising == 0)
            updateFields();
    });
    initCodeEditor();
    initialising = 0;
}

SaveBeatModal::~SaveBeatModal()
{
    // lookAndFeel is declared after the text fields and so is destroyed before them; they must let
    // go of it here.
    nameField.setLookAndFeel (nullptr);
    variantField.setLookAndFeel (nullptr);
    codeView.reset();
}

void SaveBeatModal::initCodeEditor()
{
    codeView = std::make_unique<juce::CodeEditorComponent> (document, &tokeniser);
    codeView->setColourScheme (ExportModal::colourScheme());
    codeView->setReadOnly (true); // Save stores the beat it was given, not this text
    addAndMakeVisible (*codeView);
}

void SaveBeatModal::resized()
{
    if (codeView != nullptr)
        codeView->setBounds (x + 500, y + 5, width - 505, height - 10);
}

void SaveBeatModal::setBeat (const juce::var& payload)
{
    // Stored before the check, so a payload that isn't an object also replaces the earlier beat,
    // and doAction then returns without saving.
    beat = payload;
    if (! payload.isObject() || processor == nullptr)
        return;
    document.replaceAllContent (JsonText::write (payload, false));
    const int index = processor->getBeatLibrary().indexOfCollection (BeatFormat::readText (payload, IDs::c, BeatFormat::defaultCollection));
    // An unknown collection leaves the selection and both texts as they were.
    if (index != -1)
    {
        collectionIndex = index;
        collectionCombo.setSelectedId (index, false);
        updateFields();
    }
}

void SaveBeatModal::show()
{
    if (processor == nullptr)
        return;
    auto& library = processor->getBeatLibrary();
    initialising = 1;
    // initAction comes first because the positions below need x and y.
    initAction();
    collectionIndex = fillCollectionCombo (collectionCombo, library, x + 5, y + 5, false);
    addIcon.setTopLeftPosition (x + 207, y + 5);
    searchIcon.setTopLeftPosition (x + 207, y + 35);
    initialising = 0;
    nameField.setBounds (x + 5, y + 35, 200, 25);
    variantField.setBounds (x + 5, y + 65, 200, 25);
    // Called directly because setBounds in initAction calls resized only when the size has
    // changed.
    resized();
    updateSaveButton();
    setVisible (true);
}

void SaveBeatModal::hide()
{
    setVisible (false);
    // Save and Close both end here, since the inherited close calls hide, so one event covers
    // them.
    if (processor != nullptr)
        processor->getContext().modalBus.emit (ModalTypes::beatModalClosed, {});
}

void SaveBeatModal::updateFields()
{
    if (processor == nullptr)
        return;
    auto& library = processor->getBeatLibrary();
    const auto name = BeatFormat::readText (beat, IDs::y, "New Beat");
    nameField.setText (name, false);
    variantField.setText (library.makeVariantName (beat, name, library.getCollectionId (collectionIndex)), false);
    // Written without notification: Save follows what the fields say now all the same.
    updateSaveButton();
}

bool SaveBeatModal::pairTaken (const juce::String& name, const juce::String& variant) const
{
    // Callers must have checked processor. The match is exact, upper and lower case included, and
    // without an array of beats no pair counts as taken.
    if (const auto* entries = processor->getBeatLibrary().getBeats().getArray())
        for (const auto& entry : *entries)
            if (BeatFormat::readText (entry, IDs::y, "New Beat") == name && BeatFormat::readText (entry, IDs::b, "Verse") == variant)
                return true;
    return false;
}

void SaveBeatModal::updateSaveButton()
{
    if (processor == nullptr)
        return;
    const auto variant = variantField.getText(), name = nameField.getText();
    actionButton.setDisabled (variant.isEmpty() || pairTaken (name, variant));
    actionButton.setMouseCursor (actionButton.isDisabled() ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    actionButton.repaint();
}

void SaveBeatModal::doAction()
{
    auto* object = beat.getDynamicObject();
    if (processor == nullptr || object == nullptr)
        return;
    const auto variant = variantField.getText(), name = nameField.getText();
    if (variant.isEmpty() || pairTaken (name, variant))
        return;
    auto& library = processor->getBeatLibrary();
    auto* entries = library.getBeats().getArray();
    if (entries == nullptr)
        return;

    // A juce::var shares its object, so these writes also show in the var that was given to
    // setBeat; the clone below is what keeps the library entry separate.
    object->setProperty (IDs::c, library.getCollectionId (collectionCombo.getSelectedId()));
    object->setProperty (IDs::y, name);
    object->setProperty (IDs::b, variant);
    // The library numbers the new entry; an id that came with the message would repeat another's.
    auto entry = beat.clone();
    entry.getDynamicObject()->removeProperty (IDs::id);
    entries->add (entry);
    library.normalise();
    // On a failed save the entry stays in the list, and the dialog hides after the alert as it
    // does after a successful one.
    if (! library.userBeatsSaved() && processor->alert)
        processor->alert (saveErrorTitle, library.getLoadError());
    hide();
}
