/*
 * Walks the rows once to gather four findings, then turns them into one verdict by rank, so a
 * grave finding in a late bar still outranks a lesser one met earlier.
 */
#include "timeline/TempoVerdict.h"

TempoVerdict judgeTempos (const juce::Array<TimelineRow>& rows, const std::function<int (int boxNo)>& boxTempo,
                          int projectTempo)
{
    bool anyError = false, conflict = false, several = false, mismatch = false;
    int firstTempo = 0;

    for (const auto& row : rows)
    {
        // Starts afresh for each bar, while firstTempo lives across all of them: 120 in bar 1 and
        // 140 in bar 2 set several, but not conflict.
        int firstInBar = 0;
        for (const auto& clip : row)
        {
            if (! clip.active)
                continue;
            if (clip.error)
            {
                anyError = true;
                continue;
            }
            if (clip.kind != 6)
                continue;

            // A clip spanning several bars is met, and weighed, in each of them.
            const int tempo = boxTempo (clip.boxId);
            if (tempo == 0)
                continue;
            mismatch = mismatch || tempo != projectTempo;
            if (firstInBar == 0)
                firstInBar = tempo;
            else
                conflict = conflict || tempo != firstInBar;
            if (firstTempo == 0)
                firstTempo = tempo;
            else
                several = several || tempo != firstTempo;
        }
    }

    TempoVerdict verdict;
    // Two tempos in one bar set several as well as conflict, so the narrower case has to be tested
    // first.
    if (conflict)
        verdict = { false, false, true, TempoVerdict::overlappingTempos, true };
    else if (anyError)
        verdict = { false, false, true, TempoVerdict::missingSamples, false };
    else if (several)
        verdict = { true, true, false, TempoVerdict::multipleTempos, true };
    else if (mismatch)
        verdict = { true, true, false, TempoVerdict::tempoMismatch, false };
    return verdict;
}
