# When the JACK server shuts down, JUCE 7.0.5's JACK device closed itself from the server's shutdown
# callback, on JACK's own thread: it dropped its client, stopped its audio callback (which told the
# device manager and the player on that thread) and marked itself closed, while the message thread
# may be reading the same device (the program's device watch asks isOpen() and isPlaying(), the
# settings ask for the client's rates and channels). Without any synchronisation the message thread
# could see a half-closed device, or close it a second time itself. Now the callback only asks the
# message thread to do it: the client is dropped and the device closed there, once (whichever of the
# two shutdown callbacks the server calls, and however often: a close that finds the client already
# gone does nothing). JACK's thread then changes nothing the message thread reads. Until the message thread
# gets to it the device still says it is open; the server calls nothing more on it meanwhile.

vb_juce_read(jack juce_audio_devices native/juce_linux_JackAudio.cpp)

vb_replace_once(jack
"    static void shutdownCallback (void* callbackArgument)
    {
        JUCE_JACK_LOG (\"JackAudioIODevice::shutdown\");

        if (JackAudioIODevice* device = (JackAudioIODevice*) callbackArgument)
        {
            device->client = nullptr;
            device->close();
        }
    }"
"    static void shutdownCallback (void* callbackArgument)
    {
        JUCE_JACK_LOG (\"JackAudioIODevice::shutdown\");

        if (JackAudioIODevice* device = (JackAudioIODevice*) callbackArgument)
            device->serverShutdown.closeOnMessageThread();
    }")

vb_replace_once(jack
"    //==============================================================================
    void process (const int numSamples)"
"    //==============================================================================
    // Closes the device on the message thread after its server shut down.
    class ServerShutdown  : private AsyncUpdater
    {
    public:
        explicit ServerShutdown (JackAudioIODevice& device)  : ref (device) {}
        ~ServerShutdown() override { cancelPendingUpdate(); }

        void closeOnMessageThread()
        {
            if (MessageManager::getInstance()->isThisTheMessageThread())
                handleAsyncUpdate();
            else
                triggerAsyncUpdate();
        }

    private:
        void handleAsyncUpdate() override
        {
            if (ref.client == nullptr)
                return;

            // The client is no use without its server (nothing of it is called again).
            ref.client = nullptr;
            ref.close();
        }

        JackAudioIODevice& ref;
    };

    //==============================================================================
    void process (const int numSamples)")

vb_replace_once(jack
"    MainThreadDispatcher mainThreadDispatcher { *this };
};"
"    MainThreadDispatcher mainThreadDispatcher { *this };
    ServerShutdown serverShutdown { *this };
};")

vb_juce_write_patched(jack)
