#include "beats/BeatBoxEditor.h"

#include "beats/BeatPreviewPlayer.h"
#include "engine/KrAudioProcessor.h"
#include "launchpad/BoxEditorActions.h"
#include "launchpad/BoxEditorControls.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "tqgui/Fonts.h"
#include "tqgui/MaterialIcons.h"

#include <cmath>

namespace MI = tq::MaterialIcons;

namespace
{
constexpr juce::uint32 lineColour = 0xff444444, cellOff = 0xff444444, green = 0xff2caf17, red = 0xffe92f10,
                       dimRed = 0xff6d362d, orange = 0xffffa500, labelGrey = 0xff999999, captionGrey = 0xffbbbbbb;
constexpr const char* trackPanelCaption = "        velocity      hum vel         hum time            swing        "
                                          "velocity            on note                 shift                track name";
} // namespace

BeatBoxEditor::BeatBoxEditor (KrAudioProcessor& p)
    : playBtn (style.iconButton, MI::play_arrow, {}, 10, 40, 25),
      processor (p),
      context (p.getContext())
{
    setName ("BeatBoxEditor");
    setComponentID ("BeatBoxEditor");
    initPlayBtn();
}

BeatBoxEditor::~BeatBoxEditor()
{
    loaded = false;
    stopTimer();
    unsubscribeEvents();
}

void BeatBoxEditor::initPlayBtn()
{
    addAndMakeVisible (playBtn);
    playBtn.setTooltip ("Play/stop beat");
    playBtn.setOnMouseUp ([this] (const juce::MouseEvent&) { togglePlayback(); });
}

//==============================================================================
void BeatBoxEditor::bindBox (int newPageNo, const juce::var& newPage, juce::DynamicObject* newBox)
{
    if (newBox == nullptr)
        return;
    setVisible (true);
    box = newBox;
    pageNo = newPageNo;
    page = newPage;
    templateVar = context.settings.getProperty (IDs::lastBeat);
    if (! templateVar.isObject())
    {
        templateVar = juce::var (new juce::DynamicObject());
        context.settings.setProperty (IDs::lastBeat, templateVar, nullptr);
    }

    group = box->getProperty (IDs::group);
    colour = box->getProperty (IDs::color);
    // The loop switch, group, colour and name fields show these once the editor has them.
    templateVar.getDynamicObject()->setProperty (IDs::name, box->getProperty (IDs::name));

    startTimer (timerMs);
    updateFields();
    pointPreviewAtBox();
    processor.getBeatPreview().updateTiming();
    subscribeEvents();
    repaint();
}

void BeatBoxEditor::unbindBox()
{
    loaded = false;
    unsubscribeEvents();
    if (box != nullptr)
        context.settings.setProperty (IDs::lastBeat, juce::var (box.get()).clone(), nullptr);
    if (processor.getBeatPreview().playing)
        stopPlayback();
    stopTimer();
    cursorPosition = 0.0f;
    box = nullptr;
    page = juce::var();
    templateVar = juce::var();
}

void BeatBoxEditor::pointPreviewAtBox()
{
    auto& preview = processor.getBeatPreview();
    preview.group = juce::jlimit (1, 8, group);
    preview.outputPair = juce::jlimit (0, 15, (int) box->getProperty (IDs::out));
    preview.loadBeat (box->getProperty (IDs::data));
}

void BeatBoxEditor::subscribeEvents()
{
    if (posInfoSubscription == -1)
        posInfoSubscription = posInfoBus().subscribe ([this] (PosInfo& info) {
            if (! loadDialogPending.load())
                cursorPosition = (float) (2.0 * info.position);
        });
    if (modalSubscription == -1)
        modalSubscription = context.modalBus.subscribe ([this] (ModalTypes type, juce::var payload) {
            handleModalEvent ((int) type, payload);
        });
}

void BeatBoxEditor::unsubscribeEvents()
{
    if (posInfoSubscription != -1)
        posInfoBus().unsubscribe (posInfoSubscription);
    if (modalSubscription != -1)
        context.modalBus.unsubscribe (modalSubscription);
    posInfoSubscription = modalSubscription = -1;
}

void BeatBoxEditor::handleModalEvent (int type, const juce::var&)
{
    // The load dialog's answers (a chosen beat, new note names) come with the editor's other controls.
    if (type == (int) ModalTypes::beatModalClosed)
        loadDialogPending = false;
}

void BeatBoxEditor::updateFields()
{
    if (box == nullptr)
        return;
    const auto data = box->getProperty (IDs::data);
    if (! data[IDs::g].isArray())
        return;
    decodeSteps (data);
    tracks = data[IDs::g].size();
    steps = juce::jlimit (1, BeatFormat::maxSteps, BeatFormat::readInt (data, IDs::s, BeatFormat::defaultSteps));
    stepWidth = rowHeight * 32.0f / (float) steps;
    selectedTrack = -1;
    hideTrackControls();
    loaded = true;
}

juce::var BeatBoxEditor::getTrack (int index) const
{
    if (box == nullptr)
        return {};
    const auto* list = box->getProperty (IDs::data)[IDs::g].getArray();
    return list != nullptr && juce::isPositiveAndBelow (index, list->size()) ? list->getReference (index) : juce::var();
}

void BeatBoxEditor::beatEdited()
{
    BoxEditorActions::announceBoxesChanged (context);
}

//==============================================================================
void BeatBoxEditor::selectTrack (int track, bool force)
{
    if (track == selectedTrack && ! force)
    {
        selectedTrack = -1;
        hideTrackControls();
        return;
    }
    selectedTrack = track;
    if (track == -1)
        hideTrackControls();
    else if (box != nullptr && box->hasProperty (IDs::group))
        showTrackControls();
}

void BeatBoxEditor::showTrackControls()
{
    trackPanelY = tracks * (int) rowHeight + 90;
    trackPanelShown = true;
}

void BeatBoxEditor::hideTrackControls()
{
    trackPanelShown = false;
}

void BeatBoxEditor::previewTrackNote()
{
    const int t = playCellTrack != -1 ? playCellTrack : selectedTrack;
    if (t == -1 || box == nullptr || ! box->hasProperty (IDs::group))
        return;
    const int note = BeatFormat::readInt (getTrack (t), IDs::n, BeatFormat::defaultNote);
    if (! BeatFormat::isValidNote (note)) // outside data: no note to sound
        return;
    auto& preview = processor.getBeatPreview();
    const int noteGroup = juce::jlimit (1, 8, (int) box->getProperty (IDs::group));
    const auto velocity = (juce::uint8) (80 + juce::Random::getSystemRandom().nextInt (30));
    const float time = (float) (preview.position.load() * preview.stepsPerBlock) - 1.0f;
    preview.pendingNotes.push_back ({ time, velocity, note, true, noteGroup });
    preview.pendingNotes.push_back ({ time + 0.5f, velocity, note, false, noteGroup });
    preview.auditionPendingNotes();
}

void BeatBoxEditor::togglePlayback()
{
    if (! loaded || box == nullptr)
        return;
    auto& preview = processor.getBeatPreview();
    if (preview.playing)
    {
        stopPlayback();
        return;
    }
    pointPreviewAtBox();
    preview.play (-1);
    playBtn.setIcon (MI::stop);
    playBtn.repaint();
}

void BeatBoxEditor::stopPlayback()
{
    processor.getBeatPreview().stop();
    playBtn.setIcon (MI::play_arrow);
    playBtn.repaint();
}

//==============================================================================
int BeatBoxEditor::trackAt (int y) const
{
    if ((float) y < y0 || (float) y >= y0 + 32.0f * rowHeight)
        return -1;
    const int t = (int) (((float) y - y0) / rowHeight);
    return t < tracks ? t : -1;
}

int BeatBoxEditor::stepAt (int x) const
{
    const float first = stepAreaLeft() + 0.5f;
    const float last = (float) steps * stepWidth + first;
    if ((float) x < first || (float) x > last)
        return -1;
    return juce::jmin (steps - 1, (int) (((float) x - first) / stepWidth));
}

BeatBoxEditor::Column BeatBoxEditor::columnAt (int x) const
{
    const float fx = (float) x;
    if (fx < x0 + 13.0f)
        return Column::play;
    if (fx < x0 + 25.0f)
        return Column::select;
    if (stepAt (x) != -1)
        return Column::step;
    if (fx >= x0 + 420.0f && fx < x0 + 432.0f)
        return Column::mute;
    if (fx >= x0 + 432.0f && fx < x0 + 444.0f)
        return Column::solo;
    return Column::none;
}

void BeatBoxEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! loaded)
        return;
    const int x = juce::roundToInt (e.position.x), y = juce::roundToInt (e.position.y);
    const int t = trackAt (y);
    if (t == -1)
        return;
    switch (columnAt (x))
    {
        case Column::play:
            playCellTrack = t;
            previewTrackNote();
            repaint();
            break;
        case Column::select:
            selectTrack (t, false);
            repaint();
            break;
        case Column::step: clickStep (t, stepAt (x)); break; // the release repaints
        case Column::mute: toggleTrackFlag (t, IDs::mu, IDs::so); break;
        case Column::solo: toggleTrackFlag (t, IDs::so, IDs::mu); break;
        case Column::none: break;
    }
}

void BeatBoxEditor::mouseUp (const juce::MouseEvent&)
{
    playCellTrack = -1;
    repaint();
}

void BeatBoxEditor::toggleTrackFlag (int t, const juce::Identifier& flag, const juce::Identifier& cleared)
{
    auto* track = getTrack (t).getDynamicObject();
    if (track == nullptr)
        return;
    track->setProperty (flag, ! BeatFormat::readBool (juce::var (track), flag));
    track->setProperty (cleared, false);
    beatEdited();
}

void BeatBoxEditor::clickStep (int t, int j)
{
    if (! juce::isPositiveAndBelow (t, (int) stepGrid.size()) || ! juce::isPositiveAndBelow (j, BeatFormat::maxSteps))
        return;
    auto& row = stepGrid[(size_t) t];
    const int v = row[(size_t) (2 * j)];
    const auto now = clock();

    if (now - lastClickTime <= doubleClickMs && t == lastClickTrack && j == lastClickStep)
    {
        if (++clickCount == 4)
            clickCount = 0;
    }
    else
    {
        clickCount = v <= 0 ? 1 : 0;
        lastClickTrack = t;
        lastClickStep = j;
    }
    lastClickTime = now;

    static const juce::Identifier* velocityKeys[] = { &IDs::click1, &IDs::click2, &IDs::click3 };
    static constexpr int defaults[] = { 100, 127, 70 };
    const int velocity = clickCount == 0 ? 0
                                         : juce::jlimit (0, 127, (int) context.settings.getProperty (*velocityKeys[clickCount - 1],
                                                                                                     defaults[clickCount - 1]));
    row[(size_t) (2 * j)] = velocity;

    if (auto* track = getTrack (t).getDynamicObject())
    {
        // All 64 values go back, so the step offsets a loaded beat came with stay.
        track->setProperty (IDs::d, BeatFormat::encodeSteps (row.data(), (int) row.size()));
        beatEdited();
    }
}

//==============================================================================
void BeatBoxEditor::timerCallback()
{
    const float position = cursorPosition.load();
    if (position != lastCursorPosition)
    {
        lastCursorPosition = position;
        const float step = std::fmod (juce::jmax (position, 0.0f) * 32.0f / (float) cursorDivisor, (float) steps);
        cursorX = step * stepWidth + x0 + 0.5f + 2.0f * rowHeight + 5.0f;
        repaintPending = true;
    }
    if (repaintPending)
        repaint();
}

bool BeatBoxEditor::anySolo() const
{
    return box != nullptr && BeatFormat::anyTrackSoloed (box->getProperty (IDs::data));
}

void BeatBoxEditor::paint (juce::Graphics& g)
{
    repaintPending = false;
    g.fillAll (boxEditorTheme (processor).backgroundColor());
    const auto data = box != nullptr ? box->getProperty (IDs::data) : juce::var();
    const bool playing = processor.getBeatPreview().playing;
    const float left = stepAreaLeft();
    const float gridHeight = (float) tracks * rowHeight;
    const float width = (float) getWidth();

    if (data[IDs::g].isArray())
    {
        // Shaded groups of steps, then the grid lines.
        const int groupSize = juce::jmax (1, groupSizeOf (steps));
        const int groups = (steps + groupSize - 1) / groupSize;
        for (int i = 0; i < groups; ++i)
        {
            g.setColour (juce::Colour (i % 2 == 0 ? 0x33000000u : 0x08ffffffu));
            g.fillRect (juce::Rectangle<float> ((float) (i * groupSize) * stepWidth + left, y0, (float) groupSize * stepWidth, gridHeight));
        }
        g.setColour (juce::Colour (lineColour));
        for (int i = 0; i <= steps; ++i)
        {
            const float x = (float) i * stepWidth + left + 0.5f;
            g.drawLine (x, y0 + 0.5f, x, gridHeight + y0 + 0.5f);
        }
        for (int i = 0; i <= tracks; ++i)
        {
            const float y = (float) i * rowHeight + y0 + 0.5f;
            g.drawLine (left + 0.5f, y, (float) steps * stepWidth + left + 0.5f, y);
        }

        if (selectedTrack != -1)
        {
            g.setColour (juce::Colour (0x22ffffffu));
            g.fillRect (juce::Rectangle<float> (left, (float) selectedTrack * rowHeight + y0 - 1.0f, (float) steps * stepWidth, rowHeight + 3.0f));
        }

        const bool solo = anySolo();
        for (int t = 0; t < tracks; ++t)
        {
            const auto track = getTrack (t);
            const auto colourArgb = trackColour (track, solo, BeatFormat::defaultNote);
            const bool dim = BeatFormat::readBool (track, IDs::mu) || (solo && ! BeatFormat::readBool (track, IDs::so));
            if (t < (int) stepGrid.size())
            {
                for (int j = 0; j < steps; ++j)
                {
                    const int v = stepGrid[(size_t) t][(size_t) (2 * j)];
                    if (v <= 0)
                        continue;
                    const float x = (float) j * stepWidth + x0 + 6.0f + 2.0f * rowHeight;
                    const bool underCursor = ! dim && cursorX > x && cursorX < x + 5.0f;
                    g.setColour (underCursor ? juce::Colours::white : juce::Colour (colourArgb));
                    g.setOpacity (underCursor ? 1.0f : (float) v / 127.0f);
                    g.fillRect (juce::Rectangle<float> (x, (float) t * rowHeight + y0 + 1.0f, stepWidth - 1.0f, rowHeight - 1.0f));
                }
            }
            g.setOpacity (1.0f);
        }

        g.setColour (juce::Colour (labelGrey));
        g.setFont (juce::Font (14.0f));
        const float labelX[] = { x0 + 2.0f, x0 + rowHeight + 2.0f, 34.0f * rowHeight + x0 + 12.0f, 35.0f * rowHeight + x0 + 13.0f };
        for (int i = 0; i < 4; ++i)
            g.drawText (juce::String::charToString (columnLabels[i]), juce::Rectangle<float> (labelX[i], y0 - 19.0f, 60.0f, 30.0f),
                        juce::Justification::centredLeft, false);

        const float side = rowHeight - 2.0f;
        for (int t = 0; t < tracks; ++t)
        {
            const auto track = getTrack (t);
            const bool so = BeatFormat::readBool (track, IDs::so), mu = BeatFormat::readBool (track, IDs::mu);
            const float y = (float) t * rowHeight + y0 + 1.0f;
            const auto cell = [&] (float x, juce::uint32 argb) {
                g.setColour (juce::Colour (argb));
                g.fillRect (juce::Rectangle<float> (x, y, side, side));
            };
            cell (35.0f * rowHeight + x0 + 12.0f, so ? green : cellOff);
            cell (34.0f * rowHeight + x0 + 12.0f, so ? cellOff : mu ? red : solo ? dimRed : cellOff);
            cell (rowHeight + x0 + 1.0f, t == selectedTrack ? orange : cellOff);
            cell (x0 + 1.0f, t == playCellTrack ? green : cellOff);
        }
    }

    const auto typeface = tq::Fonts::robotoMedium();
    g.setColour (juce::Colour (0x99ffffffu));
    g.setFont (typeface.withHeight (20.0f));
    const float cursorStep = std::fmod (cursorPosition.load() * 32.0f / 16.0f, (float) steps);
    g.drawText (playing ? juce::String (cursorStep, 1) : juce::String ("0.0"), juce::Rectangle<int> (33, 42, 50, 20),
                juce::Justification::centred, false);

    if (selectedTrack != -1 && trackPanelShown)
    {
        drawRoundedBox (g, 10.0f, (float) trackPanelY, width - 20.0f, 63.0f, 4.0f, 2.0f, juce::Colour (0xff222121u), juce::Colours::black);
        g.setColour (juce::Colour (captionGrey));
        g.setFont (typeface.withHeight (9.5f));
        g.drawText (trackPanelCaption, juce::Rectangle<float> (0.0f, (float) trackPanelY + 20.0f, width, 20.0f),
                    juce::Justification::centredLeft, false);
    }

    if (! playing)
        cursorX = 2.0f * rowHeight + 15.0f;
    if (cursorX != -1.0f)
    {
        g.setColour (juce::Colour (orange));
        g.drawLine (cursorX, y0 + 0.5f, cursorX, y0 + 0.5f + gridHeight);
        if (cursorX >= x0)
        {
            const float yb = gridHeight + y0 + 1.0f;
            juce::Path triangle;
            triangle.addTriangle (cursorX, yb, cursorX + 3.0f, yb + 6.0f, cursorX - 3.0f, yb + 6.0f);
            g.fillPath (triangle);
        }
    }

    g.setColour (juce::Colour (captionGrey));
    g.setFont (typeface.withHeight (9.5f));
    g.drawText ("swing        velocity        steps", juce::Rectangle<float> (273.0f, 26.0f, width - 270.0f, 20.0f),
                juce::Justification::centredLeft, false);
}
