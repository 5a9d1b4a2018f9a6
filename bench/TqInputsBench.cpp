// What the tq inputs and pickers cost: opening the icon picker over the 226 box icons and painting
// the pop-up (only the rows in view are painted: the counter shows how many), one keystroke in a
// searchable select of 61 entries until the filtered list is repainted, and constructing 100 knobs.
#include "BenchSupport.h"
#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include "tqgui/IconSet.h"
#include "tqgui/components/IconPicker.h"
#include "tqgui/components/Knob.h"
#include "tqgui/components/SearchableSelect.h"

namespace
{
// The least processor an editor needs: the pickers open in their editor's widget overlay.
struct QuietProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "Bench"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    // The using declaration above keeps the base class's double-precision overload visible, which
    // this override would otherwise hide.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // No editor comes from here: each benchmark that needs one builds an OverlayEditor itself and
    // passes the processor by reference.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// The processor must outlive this editor, whose destructor still calls it, so the benchmarks
// declare the processor first.
struct OverlayEditor : juce::AudioProcessorEditor
{
    explicit OverlayEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
    {
        // Added without being made visible, so the overlay starts hidden.
        addChildComponent (overlay);
        setSize (603, 420);
        // Must follow setSize, since getLocalBounds is empty before it. There is no resized()
        // here, so a later size change would leave the overlay at 603 x 420.
        overlay.setBounds (getLocalBounds());
        setVisible (true);
    }
    ~OverlayEditor() override { processor.editorBeingDeleted (this); }
    tq::WidgetOverlay overlay;
};

void paintInto (juce::Component& c, juce::Image& image)
{
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
}

void BM_OpenIconPickerAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    QuietProcessor processor;
    OverlayEditor editor (processor);
    tq::IconPicker picker (tq::Theme::iconPickerDefault);
    picker.setBounds (40, 30, 180, 22);
    editor.addAndMakeVisible (picker);
    for (auto n : tq::boxIconOrder)
        picker.addIcon (n);
    picker.setSelectedId (tq::boxIconOrder[120]); // scrolled into the middle of the set
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        // Opening, painting and closing are all timed. The close lets the next iteration open the
        // picker afresh, and the paint follows without a turn of the message loop, so it shows
        // only what open() did synchronously.
        picker.open();
        paintInto (editor, image);
        editor.overlay.close();
    }
    state.counters["rowsPainted"] = picker.filter.grid.getRowsPainted();
    state.counters["rows"] = picker.filter.grid.rows;
}
BENCHMARK (BM_OpenIconPickerAndPaint)->Unit (benchmark::kMicrosecond);

void BM_SearchableSelectKeystroke (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    QuietProcessor processor;
    OverlayEditor editor (processor);
    tq::SearchableSelect select (tq::Theme::searchableSelectDefault);
    select.setBounds (40, 30, 180, 22);
    editor.addAndMakeVisible (select);
    const char* kinds[] = { "Kick", "Snare", "Hat", "Clap", "Tom", "Crash", "Ride", "Perc" };
    // Names cycle through the eight kinds and the number rises after each cycle: i = 0 gives "Kick
    // 1", i = 8 "Kick 2", i = 60 "Tom 8". Ids run from 1 to 61.
    for (int i = 0; i < 61; ++i)
        select.addItem (juce::String (kinds[i % 8]) + " " + juce::String (i / 8 + 1), i + 1);
    select.setSelectedId (30);
    select.open();
    auto& field = select.filter.searchField;
    int changes = 0;
    // The select's own handler is copied before being replaced, and the wrapper calls it first, so
    // the count rises only once that handler has returned.
    const auto onChange = field.onTextChange;
    field.onTextChange = [&] (const juce::String& text)
    {
        onChange (text);
        ++changes;
    };
    // Sized once, after open(). The lower bound of 1 avoids an empty image if the filter has no
    // size yet.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, select.filter.getWidth()), juce::jmax (1, select.filter.getHeight()), true);

    bool narrow = true;
    for (auto _ : state)
    {
        // One key: "k" then "ki" narrows, a backspace widens again.
        const auto before = changes;
        // The text repeats every four iterations: "" to "k", "ki", "k" and back to "". At length 1
        // the direction is kept, so "k" leads on to "ki" or back to "".
        if (narrow)
            field.editor.insertTextAtCaret (field.getText().isEmpty() ? "k" : "i");
        else
            field.editor.setText (field.getText().dropLastCharacters (1), true);
        // The loop occupies the message thread, so messages must be dispatched here for the change
        // to arrive. A key that caused no change would leave this waiting.
        vbbench::dispatchMessagesWhile ([&] { return changes == before; });
        paintInto (select.filter, image);
        if (field.getText().length() >= 2)
            narrow = false;
        else if (field.getText().isEmpty())
            narrow = true;
    }
    // Depends on where the four-key cycle stopped: after a multiple of four keys the field is
    // empty again.
    state.counters["rowsListed"] = select.filter.list.getList().getNumRows();
    editor.overlay.close();
}
BENCHMARK (BM_SearchableSelectKeystroke)->Unit (benchmark::kMicrosecond);

void BM_Construct100Knobs (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        // Declared inside the loop, so deleting the 100 knobs is timed along with constructing
        // them.
        juce::OwnedArray<tq::Knob> knobs;
        for (int i = 0; i < 100; ++i)
            knobs.add (new tq::Knob (i % 4));
        benchmark::DoNotOptimize (knobs.getFirst());
    }
}
BENCHMARK (BM_Construct100Knobs)->Unit (benchmark::kMicrosecond);
} // namespace
