#include "ProjectFixture.h"
#include "model/ProjectSignature.h"
#include "project/ProjectArchive.h"
#include "project/ProjectFileHandler.h"
#include "project/ProjectRender.h"
#include "project/RenderedAudioWriter.h"
#include "project/SafeFileName.h"
#include "samples/SampleTools.h"
#include <thread>

namespace
{
struct RenderCommand : vbtest::ProjectFixture
{
    ProjectRender render { *p };
    std::vector<std::pair<juce::String, juce::String>> saveErrors;
    std::vector<std::function<void (juce::String, int)>> dialogs;
    vbtest::ModalRecorder modal { context() };

    RenderCommand()
    {
        render.showSaveError = [this] (const juce::String& t, const juce::String& m) { saveErrors.push_back ({ t, m }); };
        p->openRenderDialog = [this] (std::function<void (juce::String, int)> onRender) { dialogs.push_back (onRender); };
        loadBox (1, temp / "src/Beat.wav", true, 2, 120);
    }

    // The spinner texts shown, in order, and whether the spinner is hidden at the end.
    std::vector<juce::String> spinnerTitles() const
    {
        std::vector<juce::String> titles;
        for (const auto& e : modal.events)
            if (e.first == ModalTypes::showSpinner)
                titles.push_back (e.second["title"].toString());
        return titles;
    }
    bool spinnerHidden() const
    {
        for (auto e = modal.events.rbegin(); e != modal.events.rend(); ++e)
            if (e->first == ModalTypes::showSpinner || e->first == ModalTypes::hideSpinner)
                return e->first == ModalTypes::hideSpinner;
        return true;
    }
};
} // namespace

// The command asks the render dialog only when the arrangement holds a clip (sample clips count),
// and does nothing without a dialog host.
TEST_F (RenderCommand, TheCommandNeedsAClipAndADialog)
{
    setTimeline ({ {}, {}, {}, {} });
    render.renderProject();
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0], std::make_pair (juce::String (ProjectRender::noContentTitle), juce::String (ProjectRender::noContentMessage)));
    EXPECT_TRUE (dialogs.empty());

    loadBox (2, temp / "src/Hit.wav", false);
    setTimeline ({ {}, {}, {}, {} }, { { 2, 100 } });
    render.renderProject();
    EXPECT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (alerts.size(), 1u);

    p->openRenderDialog = nullptr;
    render.renderProject();
    EXPECT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (alerts.size(), 1u);
    EXPECT_FALSE (context().audioSuspended);
}

// Through the dialog's answer: the render, the save chooser's proposal (folder, project name made
// safe, the format's extension, an overwrite warning) and the file in the chosen name's format.
TEST_F (RenderCommand, TheRenderIsSavedWhereAndAsTheUserChooses)
{
    setTimeline ({ { 1 }, {}, { 1 }, {} });
    struct Case
    {
        const char* format;
        juce::var projectName;
        const char* proposed;
        const char* pattern;
        const char* chosen;
        const char* formatRead;
    };
    const Case cases[] = {
        { "WAV", "Song", "Song.wav", "*.wav", "out.wav", "WAV file" },
        { "AIF", "Song", "Song.aiff", "*.aif;*.aiff", "out.aif", "AIFF file" },
        { "MP3", juce::var(), "MySong.mp3", "*.mp3", "out.MP3", "MP3 file" },
        { "OGG", "../../x", ".._.._x.wav", "*.wav", "out.flac", "FLAC file" },
        { "WAV", "..", "MySong.wav", "*.wav", "again.wav", "WAV file" },
        // A new account's proposed folder (Documents) may not exist yet: the save makes it.
        { "WAV", "Song", "Song.wav", "*.wav", "not/yet/there.wav", "WAV file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        if (c.projectName.isVoid())
            settings().removeProperty (IDs::newProjectName, nullptr);
        else
            settings().setProperty (IDs::newProjectName, c.projectName, nullptr);
        chooser.requests.clear();
        modal.events.clear();
        const auto answer = temp / c.chosen;
        answerNext (answer);

        render.renderProject();
        ASSERT_FALSE (dialogs.empty());
        dialogs.back() (c.format, 192);
        settle();

        ASSERT_EQ (chooser.requests.size(), 1u);
        const auto& request = chooser.requests[0];
        EXPECT_EQ (request.title, ProjectRender::chooserTitle);
        EXPECT_EQ (request.initialLocation, temp / c.proposed);
        EXPECT_EQ (request.filePatterns, c.pattern);
        EXPECT_EQ (request.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                          | juce::FileBrowserComponent::warnAboutOverwriting);
        EXPECT_EQ (spinnerTitles(), (std::vector<juce::String> { "Rendering project...", "Saving file..." }));
        EXPECT_TRUE (spinnerHidden());
        EXPECT_TRUE (saveErrors.empty());
        EXPECT_FALSE (context().audioSuspended);

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (answer));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), c.formatRead);
        if (juce::String (c.formatRead) != "MP3 file")
            EXPECT_EQ (reader->lengthInSamples, 4 * 88200) << "four bars at 120, to the frame";
    }
    EXPECT_TRUE (alerts.empty());
}

// A project named "~song" is proposed and saved under that name in the folder, its temporary file
// beside it (nothing in the working directory); a name too long for a file name is proposed cut,
// and once the audio is saved under it the user is told the name was shortened, and where it went.
TEST_F (RenderCommand, NamesAreTakenLiterallyAndAShortenedNameIsTold)
{
    vbtest::WorkingDirectoryScope workingDirectory;
    setTimeline ({ { 1 }, {}, {}, {} });
    const auto emoji = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5"), 120);
    const auto cut = makeSafeFileName (emoji, "MySong") + ".wav";
    struct Case
    {
        juce::String projectName, proposed, chosen;
        bool told;
    };
    const Case cases[] = { { "~song", "~song.wav", "~song.wav", false },
                           { emoji, cut, cut, true },
                           { emoji, cut, "Typed.wav", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        alerts.clear();
        chooser.requests.clear();
        settings().setProperty (IDs::newProjectName, c.projectName, nullptr);
        const auto answer = vbtest::literally (temp.get(), c.chosen);
        answerNext (answer);
        render.renderProject();
        ASSERT_FALSE (dialogs.empty());
        dialogs.back() ("WAV", 192);
        settle();

        ASSERT_EQ (chooser.requests.size(), 1u);
        EXPECT_EQ (chooser.requests[0].initialLocation, vbtest::literally (temp.get(), c.proposed));
        EXPECT_TRUE (saveErrors.empty());
        EXPECT_TRUE (answer.existsAsFile());
        if (c.told)
        {
            ASSERT_EQ (alerts.size(), 1u);
            EXPECT_EQ (alerts[0].first, ProjectRender::emptyTitle);
            EXPECT_EQ (alerts[0].second, nameShortenedNote + " The audio was saved as:\n" + answer.getFullPathName());
        }
        else
        {
            EXPECT_TRUE (alerts.empty());
        }
    }
    EXPECT_TRUE (workingDirectory.contents().isEmpty()) << workingDirectory.contents().joinIntoString (", ");
}

// Cancelling the chooser, an empty range and a failed save: no spinner left, the live output on,
// and the failure told in the "Save Error" box.
TEST_F (RenderCommand, CancelEmptyRangeAndFailedSave)
{
    setTimeline ({ { 1 }, {}, {}, {} });
    answerNext ({});
    render.renderProject();
    dialogs.back() ("WAV", 256);
    settle();
    EXPECT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (spinnerTitles(), std::vector<juce::String> { "Rendering project..." });
    EXPECT_TRUE (spinnerHidden());
    EXPECT_TRUE (saveErrors.empty());
    EXPECT_TRUE (alerts.empty());
    EXPECT_FALSE (context().audioSuspended);

    // A folder that cannot be made (a file stands in its place).
    ASSERT_TRUE ((temp / "a file").replaceWithText ("x"));
    answerNext (temp / "a file/out.wav");
    render.renderProject();
    dialogs.back() ("WAV", 256);
    settle();
    ASSERT_EQ (saveErrors.size(), 1u);
    EXPECT_EQ (saveErrors[0], std::make_pair (juce::String ("Save Error"), RenderedAudio::cannotOpen));
    EXPECT_TRUE (spinnerHidden());

    settings().setProperty (IDs::timelineStartActive, true, nullptr);
    settings().setProperty (IDs::timelineStart, 3, nullptr);
    settings().setProperty (IDs::timelineEndActive, true, nullptr);
    settings().setProperty (IDs::timelineEnd, 2, nullptr);
    chooser.requests.clear();
    render.renderProject();
    dialogs.back() ("WAV", 256);
    settle();
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0], std::make_pair (juce::String (ProjectRender::emptyTitle), juce::String (ProjectRender::emptyMessage)));
    EXPECT_TRUE (chooser.requests.empty());
    EXPECT_TRUE (spinnerHidden());
    EXPECT_FALSE (context().audioSuspended);
}

// With the audio device running, the render has the players to itself: blocks while it runs are
// silent, the audio it renders is the same as with no device at all, and live playback resumes.
TEST_F (RenderCommand, TheLiveOutputStandsAsideAndComesBack)
{
    setTimeline ({ { 1 }, { 1 }, { 1 }, { 1 } });
    const auto quiet = p->getLoopPlayer().getRenderRange();
    ASSERT_EQ (quiet.getNumSamples(), 4 * 88200);
    vbtest::startConstantVoice (*p, 300, 0);
    std::atomic<bool> stop { false };
    std::atomic<int> loudWhileSuspended { 0 }, loudBlocks { 0 }, blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (32, 512); // the device's block size, which the render uses too
        juce::MidiBuffer midi;
        while (! stop)
        {
            const bool before = context().audioSuspended;
            p->processBlock (buffer, midi);
            const bool loud = buffer.getMagnitude (0, 0, 512) > 0.0f;
            if (loud && before && context().audioSuspended)
                ++loudWhileSuspended;
            loudBlocks += loud ? 1 : 0;
            ++blocks;
            std::this_thread::yield();
        }
    });
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return loudBlocks > 10; }, 5000));

    std::vector<juce::AudioBuffer<float>> renders;
    for (int i = 0; i < 3; ++i)
        renders.push_back (p->getLoopPlayer().getRenderRange());

    // The render stopped the live voice; a new start sounds again.
    const int blocksAfter = blocks;
    EXPECT_TRUE (p->getSamplePlayer().playSample (300, 127, 0, 0, 0, true));
    const int loudBefore = loudBlocks;
    EXPECT_TRUE (vbtest::runMessageLoopUntil ([&] { return loudBlocks > loudBefore + 10; }, 5000));
    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), blocksAfter);
    EXPECT_EQ (loudWhileSuspended.load(), 0);
    for (const auto& r : renders)
    {
        ASSERT_EQ (r.getNumSamples(), quiet.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (0, std::memcmp (r.getReadPointer (ch), quiet.getReadPointer (ch), sizeof (float) * (size_t) r.getNumSamples()));
    }
}

// A render confirmed while an opened project's samples still load would write the full length in
// silence: it is refused with the loader's message, leaves nothing behind, and once the load has
// ended the same render is written with the project's audio.
TEST_F (RenderCommand, ARenderWaitsUntilTheOpenedProjectHasLoaded)
{
    setTimeline ({ { 1 }, {}, {}, {} });
    juce::String state;
    p->serializeState (state, true);
    const auto project = temp / "Song.vbk";
    ASSERT_TRUE (ProjectArchive::writeProjectFile (project, ProjectArchive::makeEntryText (state, context().signingKey)).wasOk());

    ProjectFileHandler handler (p.processor.get());
    context().markProjectSaved(); // nothing unsaved: Open does not ask first
    // The open runs to the start of the load inside this call. The loader reads the document through
    // this thread, so it cannot end before the render below is asked for; a pump of the message loop
    // here could run the whole load of this small project.
    chooser.answersAtOnce = true;
    answerNext (project);
    context().modalBus.emit (ModalTypes::openProject, {});
    chooser.answersAtOnce = false;
    ASSERT_TRUE (p->getSampleLoader().busy.load());

    chooser.requests.clear();
    render.render ("WAV", 192);
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0], std::make_pair (juce::String (SampleTools::busyTitle), juce::String (SampleTools::busyMessage)));
    EXPECT_TRUE (chooser.requests.empty());
    EXPECT_FALSE (context().audioSuspended);

    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! p->getSampleLoader().busy && ! handler.isTimerRunning(); }, 10000));
    const auto answer = temp / "out.wav";
    answerNext (answer);
    render.render ("WAV", 192);
    settle();
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (alerts.size(), 1u);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (answer));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    EXPECT_GT (audio.getMagnitude (0, 0, audio.getNumSamples()), 0.1f) << "the loop sounds in the render";
}
