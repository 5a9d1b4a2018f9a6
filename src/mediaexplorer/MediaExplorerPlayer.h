#pragma once

#include "samples/MediaExplorerFileData.h"
#include "tqgui/Icons.h"
#include "tqgui/components/Button.h"
#include "tqgui/components/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class KrAudioProcessor;

// The media explorer's preview bar: play/stop, the previewed file's overview with the play position
// (a click seeks), its name and the preview volume. The panel runs the preview and writes the
// position; the bar shows it and reports clicks. Message thread only.
class MediaExplorerPlayer : public juce::Component, public tq::Icons
{
public:
    explicit MediaExplorerPlayer (KrAudioProcessor* processor);
    ~MediaExplorerPlayer() override;

    // The voice every preview plays through.
    static constexpr int previewBoxNo = 4608;

    std::function<void()> onPlay;
    std::function<void (float)> onSeek;

    void setFile (const juce::File& file, const MediaExplorerFileData& record);
    void stopDisplay();
    void clear();
    void setPending (bool pending, bool blinkOn);
    bool isPending() const noexcept { return pending; }
    void setPlaying (bool playing);

    // Written by the panel's timer, which then repaints the bar.
    juce::uint32 position = 0;
    bool playing = false;

    // Where things go for the bar's current size.
    struct Geometry
    {
        juce::Rectangle<int> button, knob, overview, name;
    };
    Geometry getGeometry() const;

    bool hasShownFile() const noexcept { return hasFile; }
    const juce::File& getFilePath() const noexcept { return filePath; }
    const MediaExplorerFileData& getFileData() const noexcept { return fileData; }
    int getBoxNo() const noexcept { return boxNo; }
    double getLength() const noexcept { return length; }
    const juce::String& getDisplayName() const noexcept { return displayName; }
    bool isOverviewDirty() const noexcept { return overviewDirty; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    tq::Button playButton { 17 };
    tq::Button stopButton { 17 };
    tq::Knob volumeKnob { 2 };

private:
    void applyVolume (int percent);
    void drawOverviewImage (int width, int height, float scale, int ow, juce::Colour background);

    KrAudioProcessor* processor = nullptr;
    bool hasFile = false;
    juce::File filePath;
    MediaExplorerFileData fileData;
    int boxNo = -1;
    juce::String displayName;
    double length = 0.0;
    bool pending = false;
    bool blinkOn = false;
    juce::Image overviewImage;
    bool overviewDirty = true;
    juce::Colour overviewBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaExplorerPlayer)
};
