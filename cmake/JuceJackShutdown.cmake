# When the JACK server shuts down, JUCE 7.0.5's JACK device closed itself from the server's shutdown
# callback, on JACK's own thread: it dropped its client, stopped its audio callback (which told the
# device manager and the player on that thread) and marked itself closed, while the message thread
# may be reading the same device (the program's device watch asks isOpen() and isPlaying(), the
# settings ask for the client's rates and channels). Without any synchronisation the message thread
# could see a half-closed device, or close it a second time itself. Now the callback only asks the
# message thread to do it: the device is closed there, once (whichever of the two shutdown callbacks
# the server calls, and however often: a close that finds the client already gone does nothing).
# JACK's thread then changes nothing the message thread reads. Until the message thread gets to it
# the device still says it is open.
#
# Dropping the client without closing it (as JUCE did) left the client's threads running with every
# callback still aimed at the device. A server that is stopped (SIGTERM) rather than killed goes on
# talking to its clients after it reported the shutdown: its ports leave (port-connection callbacks)
# and, when its socket closes, the shutdown is reported a second time through the other callback.
# Once the device was deleted (the device watch closes a lost device) those calls ran on freed
# memory and posted a freed message to the message thread, which crashed there. So the message
# thread also closes the client, as JACK asks of a client after its shutdown (never on JACK's own
# thread): the device's callbacks are taken back first (close() with the client still there), then
# jack_client_close ends the client's threads. Nothing of JACK calls the device afterwards, however
# soon it is deleted.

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

            // The client is no use without its server, but its threads still run: they must not
            // outlive this device's callbacks. close() deactivates the client and takes the
            // callbacks back; closing the client then ends its threads.
            ref.close();
            juce::jack_client_close (std::exchange (ref.client, nullptr));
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
