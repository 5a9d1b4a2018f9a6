#pragma once

#include "launchpad/LoopConversion.h"
#include "samples/SampleTools.h"
#include "tqgui/components/Button.h"
#include "tqgui/components/Panel.h"
#include "tqgui/components/Spinner.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

class Context;
class KrAudioProcessor;

// The side panel for actions on a rectangle of boxes selected on the grid: clipboard and delete,
// conversion between samples and loops and of loop tempos, undo and redo, the edit-box dialog, and
// writing each selected box's description into its audio file.
//
// The clipboard and delete buttons act on the grid only by sending it a grid command
// (launchpadCommand); conversions, undo and redo and the metadata save are carried out here. The
// buttons follow the selection: updateButtons runs shortly after every projectEdited.
//
// A conversion to loops that must reload boxes waits for the sample loader: a busy loader never
// refuses the reload, it only delays it: polled every 200 ms, it starts once the loader is idle and
// the conversion finishes when that job has ended.
//
// Message thread only.
class PageEditor : public juce::Component
{
public:
    static constexpr int buttonVariant = 11;
    static constexpr int timerIntervalMs = 200;
    // How many target files the Save Meta confirmation and the failure alert name before "and N more".
    static constexpr int maxListedFiles = 5;

    explicit PageEditor (KrAudioProcessor& processor);
    ~PageEditor() override;

    void subscribeEvents();
    void unsubscribeEvents();
    // Enables the buttons from the current selection and the clipboard and undo state.
    void updateButtons();
    // Gives the Edit button its action (the editor shell does this when it shows the panel).
    void initArrangeBoxes();

    // The side of the square buttons: the current theme's variant-11 height plus twice its margin.
    static int buttonSide();

    // The buttons' actions, also reached through the keys.
    void convertToSamples();
    void convertToLoops();
    void saveMetadata();
    void undo();
    void redo();
    bool isConverting() const noexcept { return converting; }

    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    tq::Panel editPanel { (tq::Panel::Variant) 7 }, convertPanel { (tq::Panel::Variant) 7 },
        actionsPanel { (tq::Panel::Variant) 7 }, filePanel { (tq::Panel::Variant) 7 };
    tq::Button editBtn { buttonVariant }, copyBtn { buttonVariant }, pasteBtn { buttonVariant },
        cutBtn { buttonVariant }, delBtn { buttonVariant };
    tq::Button toSampleBtn { buttonVariant }, toLoopBtn { buttonVariant }, tempoBtn { buttonVariant };
    tq::Button deselectBtn { buttonVariant }, undoBtn { buttonVariant }, redoBtn { buttonVariant };
    tq::Button saveMetaBtn { buttonVariant };
    tq::SpinnerWheel savingWheel; // turns over Save Meta while its files are written
    bool isSavingMetadata() const noexcept { return savingMetadata; }

    static constexpr const char* tipText = "Tip: Right-click and drag to select multiple boxes.";

private:
    struct SelectedBox
    {
        int slot;
        juce::var box; // shares the document's object
    };

    void initButton (tq::Button& button, const juce::String& text, int icon, std::function<void()> action);
    void sendCommand (int code);
    // Runs a button's action through the key: nothing when the button is disabled.
    void runIfEnabled (tq::Button& button);
    // The selected boxes of the current page, column by column; empty without a valid selection.
    std::vector<SelectedBox> selectedBoxes() const;
    int currentPage() const;
    juce::var* currentPageBoxes();
    void refreshPageStates();
    void emitBoxesChanged();
    void finishConversion();
    // A box a conversion to loops has just turned (result: a SampleTools::ConvertResult) follows the
    // project tempo when automatic conversion is on; true when it must be loaded again for it.
    bool stretchNewLoop (int id, int result);
    // The end of a conversion to loops: the listed boxes reloaded under the spinner, then done.
    void reloadConverted (juce::Array<int> reload);
    void afterHistoryStep();
    // The resolved path of a box's file when its description can be written into it, else empty.
    juce::String metadataTarget (const juce::var& box) const;
    // Has the descriptions written on the loader's thread, the wheel turning over Save Meta until
    // they are; then reports the files that failed.
    void writeMetadata (const std::vector<std::pair<int, juce::String>>& targets);
    void metadataWritten (const std::vector<SampleTools::MetadataWrite>& written);

    KrAudioProcessor& processor;
    Context& context;
    juce::ValueTree& settings;
    SampleTools sampleTools;

    int modalSubscription = -1;
    bool converting = false;
    bool savingMetadata = false;
    ReloadWhenIdle reloader;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PageEditor)
    JUCE_DECLARE_NON_COPYABLE (PageEditor)
};
