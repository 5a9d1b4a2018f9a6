/*
 * Asks a web server for the latest published version on a background thread and turns the answer
 * into the title, message and link of a dialog. A check starts with a snapshot of the settings and
 * the caller's version, which the thread then reads. The reply is built on that thread and handed
 * to the processor, which opens the dialog on the message thread. The major number decides first,
 * and the dotted version text counts only when the major numbers are equal.
 */
#include "project/UpdateCheck.h"

#include "engine/KrAudioProcessor.h"
#include <cmath>
#include <optional>

namespace
{
// A reply's version text is shown, never interpreted: one short line of printable characters.
juce::String asPlainLine (const juce::String& text)
{
    juce::String line;
    // Unwanted characters are dropped, not replaced, and the limit counts only the kept ones:
    // "1.2", a line break and "3" give "1.23".
    for (auto c : text)
        if (c >= 0x20 && c != 0x7f && line.length() < 32)
            line += juce::String::charToString (c);
    return line;
}

// The published major number, when the reply carries a whole number in "versionNo".
std::optional<int> publishedNumber (const juce::var& json)
{
    if (! json.isObject() || ! json.hasProperty ("versionNo"))
        return {};
    const auto& v = json["versionNo"];
    // A number sent as a string, such as "3", is refused.
    if (! (v.isInt() || v.isInt64() || v.isDouble()))
        return {};
    const double number = v;
    // The range keeps the cast to int defined; 2.0 passes, while 2.5 and NaN fail the floor test.
    if (number < 0 || number > 1000000 || number != std::floor (number))
        return {};
    return (int) number;
}

// A missing part counts as 0, so "1.2" equals "1.2.0".
int partValue (const juce::StringArray& parts, int i)
{
    return i < parts.size() ? parts[i].getIntValue() : 0;
}
} // namespace

UpdateCheck::UpdateCheck (KrAudioProcessor& p)
    : juce::Thread ("UpdateCheck"), processor (p)
{
}

UpdateCheck::~UpdateCheck()
{
    // The request polls threadShouldExit, so the join is quick even while a server is silent.
    stopThread (-1);
}

bool UpdateCheck::start (int versionNo, const juce::String& version)
{
    // A second request during a check is refused, not queued.
    if (isThreadRunning())
        return false;
    stopThread (-1); // a finished thread is joined before its fields are written again
    // Filled in before startThread, since run() reads these copies and not settings.
    running = settings;
    runningVersionNo = versionNo;
    runningVersion = version;
    return startThread();
}

void UpdateCheck::run()
{
    WebRequest request;
    request.method = "GET";
    request.url = running.baseAddress.trimCharactersAtEnd ("/") + endpointPath;
    request.timeoutMs = running.timeoutMs;
    request.allowPlainHttpOnLoopback = running.allowPlainHttpOnLoopback;
    request.shouldStop = [this] { return threadShouldExit(); };
    const auto response = request.perform();
    // A stopped check ends without a dialog, whatever the request returned.
    if (threadShouldExit())
        return;

    const auto reply = makeReply (runningVersionNo, runningVersion, response);
    // The callback holds its own copy of the reply and is given the processor, so it never touches
    // this object.
    processor.callDialogOnMessageThread ([reply] (KrAudioProcessor& p)
    {
        if (p.openCheckForUpdatesDialog)
            p.openCheckForUpdatesDialog (reply.title, reply.message, reply.link);
    });
}

int UpdateCheck::compareVersions (const juce::String& a, const juce::String& b)
{
    juce::StringArray pa, pb;
    if (a.isNotEmpty())
        pa.addTokens (a, ".", {});
    if (b.isNotEmpty())
        pb.addTokens (b, ".", {});
    // Parts compare as numbers, the first difference deciding: "1.10" against "1.9" gives 10 - 9 =
    // 1, so 1.
    for (int i = 0, n = juce::jmax (pa.size(), pb.size()); i < n; ++i)
        if (const auto d = partValue (pa, i) - partValue (pb, i); d != 0)
            return d < 0 ? -1 : 1;
    return 0;
}

UpdateCheckReply UpdateCheck::makeReply (int versionNo, const juce::String& version, const WebResponse& response)
{
    UpdateCheckReply reply { "Check for Updates", {}, {} };
    const auto published = publishedNumber (response.json);
    if (response.error.isNotEmpty() || response.statusCode != 200 || ! published)
    {
        reply.message = failureText;
        return reply;
    }

    const auto publishedText = response.json["version"].isString() ? asPlainLine (response.json["version"].toString())
                                                                   : juce::String();
    const auto versions = "\n\nYour version: " + version + "\nLatest ";
    if (*published > versionNo)
    {
        reply.title = "Upgrade Available";
        reply.message = "A new major version of Velbrook is available!" + versions + "version: " + publishedText;
        reply.link = homePageAddress;
        return reply;
    }

    // A lower published major makes the user's version the newer one without looking at the texts.
    const int order = *published < versionNo ? 1 : compareVersions (version, publishedText);
    if (order < 0)
    {
        reply.title = "Update Available";
        reply.message = "An update for Velbrook is available!" + versions + "version: " + publishedText;
        reply.link = downloadsPageAddress;
    }
    else if (order > 0)
    {
        reply.title = "Velbrook is Up to Date";
        reply.message = "You are running a preview version of Velbrook." + versions + "release: " + publishedText;
    }
    else
    {
        reply.title = "Velbrook is Up to Date";
        reply.message = "You have the most recent version (" + version + ").";
    }
    return reply;
}
