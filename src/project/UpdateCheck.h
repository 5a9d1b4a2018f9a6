#pragma once

#include "project/WebRequest.h"
#include <juce_core/juce_core.h>

class KrAudioProcessor;

// What the update dialog shows after a check.
struct UpdateCheckReply
{
    juce::String title;
    juce::String message;
    juce::String link; // one of the pages below, or empty: nothing to download
};

// Help > Check for Updates: asks the maker's web service for the newest published version on a
// thread of its own and shows the outcome through the processor's update dialog member. The thread
// belongs to this object and is stopped (the request abandoned) and joined before it goes, so no
// check outlives the editor that started it. One check at a time: a click while one runs is
// answered by the running one.
class UpdateCheck : private juce::Thread
{
public:
    // Where the service lives and how long it may take. The program keeps the defaults; tests point
    // the address at a server of their own on 127.0.0.1, which is plain HTTP.
    struct Settings
    {
        juce::String baseAddress { "https://velbrook.example" };
        int timeoutMs = 10000;
        bool allowPlainHttpOnLoopback = false;
    };

    // The pages Download opens: fixed here, never taken from a reply.
    static constexpr const char* homePageAddress = "https://velbrook.example/";
    static constexpr const char* downloadsPageAddress = "https://velbrook.example/downloads";
    static constexpr const char* endpointPath = "/api/app/version?uid=velbrook";
    static constexpr const char* failureText = "Could not check for updates.\nPlease check your internet connection.";

    explicit UpdateCheck (KrAudioProcessor& processor);
    ~UpdateCheck() override;

    // Starts a check with the running version; false when one is still running. Message thread.
    bool start (int runningVersionNo, const juce::String& runningVersion);
    bool isChecking() const { return isThreadRunning(); }

    Settings settings; // message thread; a check copies it when it starts

    // The dialog's title, text and link for a reply (pure: tests call it with made-up replies).
    static UpdateCheckReply makeReply (int runningVersionNo, const juce::String& runningVersion, const WebResponse& response);
    // Compares two dotted version texts part by part: negative when a is older, 0 equal, positive newer.
    static int compareVersions (const juce::String& a, const juce::String& b);

private:
    void run() override;

    KrAudioProcessor& processor;
    Settings running;
    int runningVersionNo = 0;
    juce::String runningVersion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateCheck)
};
