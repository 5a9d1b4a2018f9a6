/*
 * Runs the update check from the menu item to the dialog against small HTTP servers on the
 * loopback address, and tests its address, redirect and version rules directly. A server answers
 * on its own thread while the test pumps messages, which lets the dialog open. UpdateRig has to be
 * pointed at a server before a check starts, since the check takes its address and time-out from
 * those settings. The last test covers how a dialog call made on a worker thread reaches the
 * message thread, and what becomes of it when the processor is gone.
 */
#include "common/GuiHarness.h"
#include "common/ProcessorUnderTest.h"
#include "dialogs/ModalsEditor.h"
#include "editor/KrAudioProcessorEditor.h"
#include "engine/KrAudioProcessor.h"
#include "project/UpdateCheck.h"
#include "project/WebRequest.h"
#include "tqgui/components/DialogOverlay.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace
{
// A plain HTTP server on 127.0.0.1 that answers every request with what `respond` returns for its
// request line; an empty answer keeps the connection silent until the server goes.
class LocalServer : private juce::Thread
{
public:
    // respondWith is called on the server's thread, so whatever it captures has to outlive the
    // server.
    explicit LocalServer (std::function<juce::String (const juce::String& requestLine)> respondWith)
        : juce::Thread ("LocalServer"), respond (std::move (respondWith))
    {
        // Port 0 lets the system choose a free port, which address() reads back. Listening starts
        // before the thread does, so the address is valid as soon as the constructor returns.
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LocalServer() override
    {
        // The thread has to end before the listener closes and the members go, because run() uses
        // both. Its waits last 20 ms, so it soon sees the signal.
        signalThreadShouldExit();
        stopThread (5000);
        listener.close();
    }

    juce::String address() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }
    // Atomic because the server's thread counts while the test reads.
    std::atomic<int> requests { 0 };

private:
    // Serves one connection at a time; each closes when its unique_ptr goes out of scope at the
    // end of the round.
    void run() override
    {
        while (! threadShouldExit())
        {
            // Waiting in short steps keeps the thread from blocking in waitForNextConnection,
            // where it would not see the exit signal.
            if (listener.waitUntilReady (true, 20) != 1)
                continue;
            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
            if (connection == nullptr)
                continue;
            juce::String request;
            char buffer[1024];
            // A request may arrive in several pieces, so they are gathered until the blank line
            // that ends the headers. A GET has no body to read after it.
            while (! request.contains ("\r\n\r\n") && ! threadShouldExit())
            {
                if (connection->waitUntilReady (true, 20) != 1)
                    continue;
                // The last argument, false, takes whatever has arrived; true would wait for the
                // buffer to fill, which a short request never does.
                const int n = connection->read (buffer, (int) sizeof (buffer), false);
                if (n <= 0)
                    break;
                request += juce::String::fromUTF8 (buffer, n);
            }
            // Counted before the answer is made, so a test can wait for the request to arrive even
            // when no answer follows.
            ++requests;
            const auto answer = respond (request.upToFirstOccurrenceOf ("\r\n", false, false));
            if (answer.isEmpty())
            {
                // The connection stays in scope here, so the client sees an open socket that sends
                // nothing. This server takes no further requests afterwards.
                while (! threadShouldExit())
                    wait (20);
                return;
            }
            connection->write (answer.toRawUTF8(), (int) answer.getNumBytesAsUTF8());
        }
    }

    juce::StreamingSocket listener;
    std::function<juce::String (const juce::String&)> respond;
};

// Each extra header has to bring its own line end, because the line break added after them is the
// blank line that closes the headers. The length is counted in UTF-8 bytes, which is more than the
// number of characters once the text leaves ASCII.
juce::String httpReply (int status, const juce::String& contentType, const juce::String& body,
                        const juce::String& extraHeaders = {})
{
    return "HTTP/1.1 " + juce::String (status) + " X\r\nContent-Type: " + contentType
           + "\r\nContent-Length: " + juce::String ((int) body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n"
           + extraHeaders + "\r\n" + body;
}

juce::String jsonReply (const juce::String& body)
{
    // The charset after the type makes sure that a content type with a parameter still counts as
    // JSON.
    return httpReply (200, "application/json; charset=utf-8", body);
}

// The accessors ask the harness each time, so they also work after the editor was closed and
// reopened; a reference kept from before the closing does not.
struct UpdateRig
{
    vbtest::EditorHarness h;
    KrAudioProcessorEditor& editor() { return dynamic_cast<KrAudioProcessorEditor&> (h.editor()); }
    ModalsEditor& host() { return editor().modalsEditor; }
    CheckForUpdatesContent& content() { return host().checkForUpdatesContent; }
    tq::DialogOverlay& overlay() { return editor().dialogOverlay; }
    // The overlay can be visible for another dialog, so its content is checked as well.
    bool showing() { return overlay().isVisible() && content().getParentComponent() == &overlay(); }

    // The final true allows plain HTTP to the loopback address, without which the check would
    // refuse these servers.
    void pointAt (const LocalServer& server, int timeoutMs = 3000)
    {
        host().updateCheck.settings = { server.address(), timeoutMs, true };
    }

    // Chooses Help > Check for Updates (what the menu item calls) and waits for the dialog.
    bool checkThroughMenu()
    {
        // An earlier dialog is closed first, so that showing() can only become true through the
        // new one.
        if (showing())
            content().closeButton.onClick();
        editor().controllerPanel.menu.startUpdateCheck();
        // The limit of 15 s lies well above the time-outs the tests set, so a check that times out
        // still gets to show its dialog.
        return vbtest::pumpUntil ([this] { return showing() && ! host().updateCheck.isChecking(); }, 15000);
    }
};

const juce::String failure (UpdateCheck::failureText);
} // namespace

TEST (UpdateCheck, EveryReplyOfTheServiceGivesItsDialog)
{
    // An empty link stands for a dialog without a Download button.
    struct Case
    {
        const char* name;
        juce::String reply;
        juce::String title, message, link;
    };
    const juce::String up ("Velbrook is Up to Date");
    // The running program counts as versionNo 1, version 1.2.0. A different versionNo decides
    // first: 2 gives an upgrade, 0 a preview. With equal numbers the version text decides: 1.2.1
    // is an update, 1.1.9 a preview, and 1.2 the same version.
    const Case cases[] = {
        { "same", jsonReply (R"({"versionNo":1,"version":"1.2.0"})"), up, "You have the most recent version (1.2.0).", {} },
        { "header names in lower case", jsonReply (R"({"versionNo":1,"version":"1.2.0"})").replace ("Content-Type", "content-type"),
          up, "You have the most recent version (1.2.0).", {} },
        { "same, shorter text", jsonReply (R"({"versionNo":1,"version":"1.2"})"), up, "You have the most recent version (1.2.0).", {} },
        { "newer major", jsonReply (R"({"versionNo":2,"version":"2.0.1"})"), "Upgrade Available",
          "A new major version of Velbrook is available!\n\nYour version: 1.2.0\nLatest version: 2.0.1", UpdateCheck::homePageAddress },
        { "newer minor", jsonReply (R"({"versionNo":1,"version":"1.2.1"})"), "Update Available",
          "An update for Velbrook is available!\n\nYour version: 1.2.0\nLatest version: 1.2.1", UpdateCheck::downloadsPageAddress },
        { "older minor", jsonReply (R"({"versionNo":1,"version":"1.1.9"})"), up,
          "You are running a preview version of Velbrook.\n\nYour version: 1.2.0\nLatest release: 1.1.9", {} },
        { "older major", jsonReply (R"({"versionNo":0,"version":"0.9"})"), up,
          "You are running a preview version of Velbrook.\n\nYour version: 1.2.0\nLatest release: 0.9", {} },
        // Reply text is shown as one plain line; the link is always the program's own page.
        { "text with a line break and an address", jsonReply (R"({"versionNo":2,"version":"3.0\nhttp://x.test/a"})"), "Upgrade Available",
          "A new major version of Velbrook is available!\n\nYour version: 1.2.0\nLatest version: 3.0http://x.test/a", UpdateCheck::homePageAddress },
        { "bad JSON", jsonReply (R"({"versionNo":)"), "Check for Updates", failure, {} },
        { "no versionNo", jsonReply (R"({"version":"9.9.9"})"), "Check for Updates", failure, {} },
        { "versionNo as text", jsonReply (R"({"versionNo":"2","version":"2.0"})"), "Check for Updates", failure, {} },
        { "a number, not an object", jsonReply ("2"), "Check for Updates", failure, {} },
        { "not said to be JSON", httpReply (200, "text/plain", R"({"versionNo":2,"version":"2.0"})"), "Check for Updates", failure, {} },
        { "status 404", httpReply (404, "application/json", R"({"versionNo":2,"version":"2.0"})"), "Check for Updates", failure, {} },
        // Under the size cap, yet deep enough to run the check's thread out of stack in the reader.
        { "nested 60,000 levels deep", jsonReply (juce::String::repeatedString ("[", 60000)), "Check for Updates", failure, {} },
    };

    // One editor serves all the cases, so a title, link or button left over from the dialog before
    // would show up as a mismatch.
    UpdateRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Written on the server's thread and read once the check is over. It is declared before
        // the server so that it outlives that thread.
        juce::String requestLine;
        LocalServer server ([&] (const juce::String& line) { requestLine = line; return c.reply; });
        rig.pointAt (server);
        ASSERT_TRUE (rig.checkThroughMenu());
        EXPECT_EQ (requestLine, "GET /api/app/version?uid=velbrook HTTP/1.1");
        EXPECT_EQ (rig.overlay().getDialog().title, c.title);
        EXPECT_EQ (rig.content().title, c.title);
        EXPECT_EQ (rig.content().textField.getText(), c.message);
        EXPECT_EQ (rig.content().link, c.link);
        EXPECT_EQ (rig.content().downloadButton.isVisible(), c.link.isNotEmpty());
        EXPECT_EQ (rig.content().getWidth(), 300);
        // The size is the same for a message of one line and for one of several.
        EXPECT_EQ (rig.content().getHeight(), 120);
        EXPECT_TRUE (rig.content().textField.editor.isReadOnly());
    }

    // Download opens the page the program chose, after a dialog without one too.
    vbtest::LaunchRecorder launches;
    // Calling onClick directly gets past the hidden button, so this tests that an empty link opens
    // nothing, even after earlier cases had set one.
    rig.content().downloadButton.onClick();
    ASSERT_EQ (launches.launches.size(), 0u) << "the last dialog had nothing to download";
    // 1.3 is newer than 1.2.0 under the same versionNo, so this is a minor update and leads to the
    // downloads page, not the home page.
    LocalServer newer ([] (const juce::String&) { return jsonReply (R"({"versionNo":1,"version":"1.3"})"); });
    rig.pointAt (newer);
    ASSERT_TRUE (rig.checkThroughMenu());
    EXPECT_TRUE (rig.content().downloadButton.isVisible());
    // The dialog before had the button hidden; being visible is not enough if the layout gives it
    // no width.
    EXPECT_GT (rig.content().downloadButton.getWidth(), 0);
    rig.content().downloadButton.onClick();
    ASSERT_EQ (launches.launches.size(), 1u);
    EXPECT_EQ (launches.launches[0].target, UpdateCheck::downloadsPageAddress);
    rig.content().closeButton.onClick();
    EXPECT_FALSE (rig.overlay().isVisible());
}

TEST (UpdateCheck, ARedirectToPlainHttpOrASilentServerShowTheFailure)
{
    UpdateRig rig;

    std::atomic<int> secondRequests { 0 };
    // Declared before the redirecting server, whose thread asks this one for its address.
    LocalServer target ([&] (const juce::String&) { ++secondRequests; return jsonReply (R"({"versionNo":2,"version":"2.0"})"); });
    LocalServer redirect ([&] (const juce::String&)
    {
        return httpReply (302, "text/plain", {}, "Location: " + target.address() + "/api/app/version?uid=velbrook\r\n");
    });
    rig.pointAt (redirect);
    ASSERT_TRUE (rig.checkThroughMenu());
    EXPECT_EQ (rig.content().textField.getText(), failure);
    // The loopback allowance is on here, so it covers the first address only and not the target of
    // a redirect.
    EXPECT_EQ (secondRequests.load(), 0) << "a redirect to plain http is never followed";

    // A server that takes the request and never answers: the check gives up at its time-out.
    LocalServer silent ([] (const juce::String&) { return juce::String(); });
    rig.pointAt (silent, 1000);
    ASSERT_TRUE (rig.checkThroughMenu());
    // Exactly one request: a time-out does not lead to a second try.
    EXPECT_EQ (silent.requests.load(), 1);
    EXPECT_EQ (rig.content().title, "Check for Updates");
    EXPECT_EQ (rig.content().textField.getText(), failure);

    // Nothing is asked without the loopback allowance: the program's own setting is HTTPS only.
    LocalServer unused ([] (const juce::String&) { return jsonReply (R"({"versionNo":2})"); });
    // Apart from the time-out, only the last value differs from what pointAt sets.
    rig.host().updateCheck.settings = { unused.address(), 1000, false };
    ASSERT_TRUE (rig.checkThroughMenu());
    EXPECT_EQ (rig.content().textField.getText(), failure);
    // A refused reply would show the same failure text; the count of 0 proves that no request went
    // out.
    EXPECT_EQ (unused.requests.load(), 0);
}

TEST (UpdateCheck, OnlyHttpsAndSameHostRedirectsAreAllowed)
{
    struct Case { const char* address; bool loopbackAllowed, allowed; };
    const Case addresses[] = {
        { "https://velbrook.example/api", false, true },
        { "http://velbrook.example/api", false, false },
        { "http://velbrook.example/api", true, false },
        { "http://127.0.0.1:8080/api", false, false },
        { "http://127.0.0.1:8080/api", true, true },
        { "http://localhost/api", true, true },
        { "ftp://127.0.0.1/api", true, false },
        { "file:///etc/passwd", true, false },
        { "not an address", true, false },
    };
    for (const auto& c : addresses)
        EXPECT_EQ (WebRequest::isAllowedAddress (c.address, c.loopbackAllowed), c.allowed) << c.address;

    struct Redirect { const char* from; const char* to; bool allowed; };
    // Host names are compared whole and without regard to case, and the port may change. A host
    // that merely begins with the old one is a different host.
    const Redirect redirects[] = {
        { "https://velbrook.example/a", "https://velbrook.example/b", true },
        { "https://velbrook.example/a", "https://VELBROOK.example:8443/b", true },
        { "https://velbrook.example/a", "http://velbrook.example/b", false },
        { "https://velbrook.example/a", "https://other.example/b", false },
        { "https://velbrook.example/a", "https://velbrook.example.other.example/b", false },
        { "http://127.0.0.1:1/a", "http://127.0.0.1:1/b", false },
    };
    for (const auto& r : redirects)
        EXPECT_EQ (WebRequest::isAllowedRedirect (r.from, r.to), r.allowed) << r.from << " -> " << r.to;

    // Parts are compared as numbers: 9 is less than 10, although as text "1.9.3" would sort after
    // "1.10.0".
    EXPECT_LT (UpdateCheck::compareVersions ("1.9.3", "1.10.0"), 0);
    // A missing part counts as 0.
    EXPECT_EQ (UpdateCheck::compareVersions ("1.2", "1.2.0"), 0);
    EXPECT_EQ (UpdateCheck::compareVersions ("1.2.0beta", "1.2.0"), 0);
    EXPECT_EQ (UpdateCheck::compareVersions ("", ""), 0);
    // The empty middle part counts as 0, so 2 against 0 decides before the 9 is looked at.
    EXPECT_GT (UpdateCheck::compareVersions ("1.2.0", "1..9"), 0);
}

TEST (UpdateCheck, TheEditorClosedBeforeTheReplyJoinsTheCheckAndShowsNothing)
{
    UpdateRig rig;
    auto& p = rig.h.processor();
    LocalServer silent ([] (const juce::String&) { return juce::String(); });
    // A time-out of 10 s, so that a close finishing within 5 s cannot be put down to the request
    // running out.
    rig.pointAt (silent, 10000);
    rig.editor().controllerPanel.menu.startUpdateCheck();
    // Waits until the server has the request, so that the editor closes in the middle of a check
    // and not before it.
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return silent.requests.load() == 1; }));
    EXPECT_TRUE (rig.host().updateCheck.isChecking());

    // The editor's dialog host owns the check: closing the editor abandons the request and joins
    // the thread (well before the 10 s time-out), and nothing reaches the processor's members.
    const auto started = juce::Time::getMillisecondCounter();
    rig.h.closeEditor();
    // The counter is unsigned, so the difference stays right even if it wraps around in between.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
    // Gives any message posted before the thread was joined its chance to run, and so to show up
    // as an error.
    vbtest::pumpMessages (100);
    EXPECT_FALSE (p.openCheckForUpdatesDialog);

    // A new editor checks again from scratch.
    rig.h.reopenEditor();
    LocalServer newer ([] (const juce::String&) { return jsonReply (R"({"versionNo":2,"version":"2.0"})"); });
    // The settings went with the old editor's dialog host, so the new one has to be pointed at a
    // server again.
    rig.pointAt (newer);
    ASSERT_TRUE (rig.checkThroughMenu());
    EXPECT_EQ (rig.content().title, "Upgrade Available");
}

TEST (DialogDispatch, CallsFromAWorkerRunOnTheMessageThreadAndNeverReachAProcessorThatIsGone)
{
    // Held by pointer so that the test can destroy the processor while a call is still waiting.
    auto owned = std::make_unique<vbtest::ProcessorUnderTest>();
    auto& p = **owned;
    std::vector<bool> ranOnMessageThread;
    p.openCheckForUpdatesDialog = [&] (juce::String, juce::String, juce::String)
    {
        ranOnMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
    };
    auto call = [] (KrAudioProcessor& processor)
    {
        // Tested when the call runs, not when it is posted, since the member may have been cleared
        // by then and calling an empty std::function throws.
        if (processor.openCheckForUpdatesDialog)
            processor.openCheckForUpdatesDialog ("t", "m", {});
    };

    std::thread worker ([&] { p.callDialogOnMessageThread (call); });
    // The message thread is blocked in join() here, so the worker's call has to post and return;
    // waiting for the result would deadlock.
    worker.join();
    EXPECT_TRUE (ranOnMessageThread.empty()) << "the member is read on the message thread only";
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! ranOnMessageThread.empty(); }));
    EXPECT_TRUE (ranOnMessageThread[0]);

    p.callDialogOnMessageThread (call);
    // No messages are pumped between the call and this check, so the second entry can only come
    // from a direct call.
    EXPECT_EQ (ranOnMessageThread.size(), 2u) << "on the message thread it runs at once";

    // Posted, then the processor goes before the message thread runs it: dropped.
    bool reached = false;
    std::thread late ([&] { p.callDialogOnMessageThread ([&reached] (KrAudioProcessor&) { reached = true; }); });
    // Joining first makes sure the call is already queued when the processor is destroyed.
    late.join();
    owned.reset();
    vbtest::pumpMessages (50);
    EXPECT_FALSE (reached);
}
