// The tempo verdict after a rebuild by the real builder: every message, its precedence, and the
// notification only on a change.
#include "timeline/TimelineRig.h"

using namespace vbtest;

namespace
{
// One row of the verdict table: arrange fills a fresh rig, and the remaining fields are what the
// grid's status must hold after validation.
struct Case
{
    const char* name;
    std::function<void (TimelineRig&)> arrange;
    const char* message;
    // A warning leaves ok true; only an error clears it. multiLine goes with the two messages
    // about several tempos.
    bool ok, warning, error, multiLine;
};
} // namespace

TEST (TempoValidation, EveryVerdictFromTheRebuiltTimeline)
{
    const Case cases[] = {
        { "empty timeline", [] (TimelineRig&) {}, "", true, false, false, false },
        { "one loop at the project tempo", [] (TimelineRig& r) { r.makeLoop (1, 1, 120); r.setLoopCell (0, 0, 1); },
          "", true, false, false, false },
        { "two tempos in one bar, and an error clip",
          [] (TimelineRig& r)
          {
              // Both loops start in bar 0, on tracks 0 and 1, so 120 and 128 meet in one bar. The
              // broken sample clip in bar 4 would give "Missing Samples" by itself; the tempo
              // conflict must win.
              r.makeLoop (1, 1, 120);
              r.makeLoop (2, 2, 128);
              r.setLoopCell (0, 0, 1);
              r.setLoopCell (0, 1, 2);
              r.setBox (3, { { IDs::type, 5 }, { IDs::id, 3 } });
              r.setSampleCell (4, 9, 3); // a sample box without audio
          },
          "BPM Conflict: Overlapping Tempos", false, false, true, true },
        { "a clip error", [] (TimelineRig& r) { r.setLoopCell (2, 3, 40); }, // box 40 is empty
          "Missing Samples", false, false, true, false },
        { "a loop of the wrong group in strict mode",
          [] (TimelineRig& r)
          {
              // Box 1 belongs to group 3 but is placed in group 1's column, which strict mode
              // turns into a clip error.
              r.settings().setProperty (IDs::strictMode, true, nullptr);
              r.makeLoop (1, 3, 120);
              r.setLoopCell (0, 0, 1);
          },
          "Missing Samples", false, false, true, false },
        { "two tempos in different bars, project at 120",
          [] (TimelineRig& r)
          {
              // The -1 cells stop each loop after one bar, so 120 plays in bar 0 and 128 in bar 3
              // and they never meet. The 128 loop is also off the project's 120, yet the message
              // about several tempos takes precedence over "BPM Mismatch".
              r.makeLoop (1, 1, 120, 1);
              r.makeLoop (2, 2, 128, 1);
              r.setLoopCell (0, 0, 1);
              r.setLoopCell (1, 0, -1);
              r.setLoopCell (3, 1, 2);
              r.setLoopCell (4, 1, -1);
          },
          "Multiple Tempos Detected in Timeline", true, true, false, true },
        { "one loop off the project tempo", [] (TimelineRig& r) { r.makeLoop (1, 1, 128); r.setLoopCell (0, 0, 1); },
          "BPM Mismatch", true, true, false, false },
        { "a loop box without a tempo and a sample are not weighed",
          [] (TimelineRig& r)
          {
              r.makeLoop (1, 1, 120);
              r.context().getBoxVar (1).getDynamicObject()->removeProperty (IDs::bpm);
              r.makeSample (2);
              // The sample shares bar 0 with the loop, so a weighed 90 would show up as a mismatch
              // with the project's 120.
              r.context().getBoxVar (2).getDynamicObject()->setProperty (IDs::bpm, 90);
              r.setLoopCell (0, 0, 1);
              r.setSampleCell (0, 8, 2);
          },
          "", true, false, false, false },
        { "an alias of box 512 reads box 512's tempo",
          [] (TimelineRig& r)
          {
              r.makeLoop (512, 1, 128);
              r.setLoopCell (0, 1, 512); // group 2: the clip plays through an alias of box 512
          },
          "BPM Mismatch", true, true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new rig for each row keeps strict mode and boxes from leaking into the next case.
        TimelineRig rig;
        c.arrange (rig);
        rig.validate();
        const auto& s = rig.grid->status;
        EXPECT_EQ (s.message, juce::String (c.message));
        EXPECT_EQ (s.ok, c.ok);
        EXPECT_EQ (s.warning, c.warning);
        EXPECT_EQ (s.error, c.error);
        EXPECT_EQ (s.multiLine, c.multiLine);
    }
}

TEST (TempoValidation, TheViewHearsOfAVerdictOnlyWhenItChanges)
{
    TimelineRig rig;
    int calls = 0;
    rig.grid->onValidationChanged = [&] { ++calls; };
    rig.makeLoop (1, 1, 128);
    rig.setLoopCell (0, 0, 1);
    rig.validate();
    // Nothing changed since the first pass, so the same verdict must not call the view again.
    rig.validate();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (rig.grid->lastStatusMessage, "BPM Mismatch");

    // The project tempo now equals the loop's 128. Going back to an empty message counts as a
    // change too.
    rig.settings().setProperty (IDs::bpm, 128, nullptr);
    rig.validate();
    EXPECT_EQ (calls, 2);
    EXPECT_TRUE (rig.grid->status.message.isEmpty());
}

TEST (TempoValidation, ShorterTimelineLowersTheScrollAndRefreshesTheSelection)
{
    TimelineRig rig;
    // Bar 40 must exist and be able to scroll to the top; with 16 bars in view, 64 bars allow a
    // first bar up to 48.
    rig.setBars (64);
    rig.makeLoop (1, 1, 120);
    rig.setLoopCell (40, 0, 1);
    rig.validate();
    rig.grid->scrollTo (40 * 33.0f);
    ASSERT_EQ (rig.grid->firstVisibleBar, 40);
    // Cells are addressed by visible row: after the scroll, row 0 is bar 40, and column 1 is track
    // 0.
    rig.click (TimelineRig::cell (0, 1));
    ASSERT_TRUE (rig.grid->hasSelection);

    // The box's colour changes: the selected record follows the rebuild.
    rig.setBox (1, { { IDs::color, 30 } });
    rig.validate();
    EXPECT_EQ (rig.grid->currentClip.color, 30);

    rig.setBars (20);
    rig.validate();
    // 20 bars less the 16 in view leave 4 as the highest first bar, so the scroll drops from 40.
    EXPECT_EQ (rig.grid->firstVisibleBar, 4);
    EXPECT_EQ (rig.grid->barCount, 20);
    EXPECT_EQ (rig.grid->currentClip.startBar, 40); // stale until the next selection change
}
