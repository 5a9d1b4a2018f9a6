#pragma once

#include "common/GuiHarness.h"
#include "engine/ProcessorFixture.h"
#include "model/ProjectSignature.h"
#include "project/ProjectArchive.h"
#include "project/ProjectFileHandler.h"
#include <juce_events/juce_events.h>

namespace vbtest
{
// A real processor (device prepared, so projects load their audio) with a project file handler,
// and the user's side played by the test: choosers answer from the script in `choosers` (posted,
// as a native chooser answers later), questions wait in `questions` for the test to answer, alerts
// and every modal message and transport stop are recorded.
struct ProjectFileRig
{
    struct Question
    {
        juce::String title, message, confirmText;
        std::function<void (bool)> reply;
    };

    explicit ProjectFileRig (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Standalone)
        : p (type), modal (p.context())
    {
        p->prepareToPlay (44100.0, 512);
        p->alert = [this] (juce::String title, juce::String message) { alerts.add (title + "|" + message); };
        p->confirm = [this] (juce::String title, juce::String message, juce::String confirmText, std::function<void (bool)> reply)
        { questions.push_back ({ title, message, confirmText, std::move (reply) }); };
        stopSubscription = playerBus().subscribe ([this] (const PlayerEvent& e)
        {
            if (e.kind == PlayerEvent::stop && e.group == 1)
                ++playbackStops;
        });
        handler = std::make_unique<ProjectFileHandler> (p.processor.get());
    }

    ~ProjectFileRig()
    {
        handler.reset();
        playerBus().unsubscribe (stopSubscription);
        p->getSampleLoader().stopLoading();
        runMessageLoopUntil ([] { return false; }, 20); // posted answers find no handler
    }

    void command (ModalTypes type) { p.context().modalBus.emit (type, {}); }

    // Lets posted chooser answers arrive.
    void settle() { runMessageLoopUntil ([] { return false; }, 30); }

    // Runs the message loop until a project load has finished (the handler's timer stopped).
    bool waitForLoad()
    {
        return runMessageLoopUntil ([this] { return ! handler->isTimerRunning() && ! p->getSampleLoader().busy; }, 15000);
    }

    void reply (bool confirmed)
    {
        ASSERT_FALSE (questions.empty());
        auto q = questions.back();
        questions.clear();
        q.reply (confirmed);
    }

    juce::String spinnerTitles() const
    {
        juce::StringArray titles;
        for (const auto& e : modal.events)
            if (e.first == ModalTypes::showSpinner)
                titles.add (e.second["title"].toString());
            else if (e.first == ModalTypes::hideSpinner)
                titles.add ("hide");
        return titles.joinIntoString (",");
    }

    bool spinnerHidden() const
    {
        for (auto it = modal.events.rbegin(); it != modal.events.rend(); ++it)
        {
            if (it->first == ModalTypes::hideSpinner)
                return true;
            if (it->first == ModalTypes::showSpinner)
                return false;
        }
        return true;
    }

    juce::ValueTree& settings() { return p.settings(); }
    Context& context() { return p.context(); }

    ProcessorUnderTest p;
    ModalRecorder modal;
    std::unique_ptr<ProjectFileHandler> handler;
    ChooserScript choosers; // the user's answers to the choosers, and their requests
    std::vector<Question> questions;
    juce::StringArray alerts;
    int playbackStops = 0;
    int stopSubscription = -1;
};

// A sample box playing `file` on output pair 0.
inline juce::var sampleBox (int boxNo, const juce::String& filePath)
{
    auto b = box (R"({"type": 5, "name": "Kick", "out": 0, "vol": 100, "pan": 0})");
    b.getDynamicObject()->setProperty (IDs::id, boxNo);
    b.getDynamicObject()->setProperty (IDs::filePath, filePath);
    return b;
}

// What Python's zipfile makes of an archive, as JSON: entry count, name, method, flags, sizes, and
// whether the data inflates and matches its CRC.
inline juce::var readWithPython (const juce::File& archive)
{
    const char* script = R"(
import json, sys, zipfile, zlib
z = zipfile.ZipFile(sys.argv[1])
infos = z.infolist()
i = infos[0]
data = z.read(i.filename)
print(json.dumps({"count": len(infos), "name": i.filename, "method": i.compress_type, "flags": i.flag_bits,
  "size": i.file_size, "csize": i.compress_size, "length": len(data), "crcOk": (zlib.crc32(data) & 0xffffffff) == i.CRC,
  "testzip": z.testzip(), "version": i.extract_version, "offset": i.header_offset,
  "tail": data[-20:].decode("ascii"), "crlfOnly": data.count(b"\n") == data.count(b"\r\n")}))
)";
    juce::ChildProcess python;
    if (! python.start (juce::StringArray { "python3", "-c", script, archive.getFullPathName() }))
        return {};
    const auto out = python.readAllProcessOutput();
    python.waitForProcessToFinish (10000);
    return juce::JSON::parse (out);
}

// A zip archive holding the given entries, written with the framework's own zip writer.
inline void writeZip (const juce::File& file, const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries, int level = 9)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, data] : entries)
        builder.addEntry (new juce::MemoryInputStream (data, true), level, name, juce::Time::getCurrentTime());
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (builder.writeToStream (out, nullptr));
}

inline juce::MemoryBlock utf8 (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace vbtest
