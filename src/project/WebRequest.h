#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// The outcome of a WebRequest.
struct WebResponse
{
    juce::String error;                               // empty on success
    juce::StringPairArray responseHeaders { true };   // keys compared ignoring case
    juce::var json;                                   // the parsed reply; void when it was not parsed
    juce::String body;                                // the whole reply text
    int statusCode = 0;
};

// One small HTTP request, performed synchronously on the calling thread, whose reply is parsed as
// JSON when it says it is JSON. It talks to outside servers, so it is strict about where it goes:
// only "https://" with the certificate and host name checked (plain "http://" only to a loopback
// host, and only when allowPlainHttpOnLoopback says so: tests run a plain server on 127.0.0.1);
// a redirect is followed only to "https://" on the host first asked; the whole exchange, redirects
// included, ends after timeoutMs; the reply is read up to maxBodyBytes.
class WebRequest : public WebResponse
{
public:
    static constexpr int maxRedirects = 5;
    static constexpr int maxBodyBytes = 64 * 1024;
    static constexpr const char* failedText = "HTTP request failed, check your internet connection";
    // The replies asked for are small objects: a reply nested deeper is refused unread.
    static constexpr int maxReplyNesting = 8;

    juce::StringPairArray headers { true };    // extra request headers
    juce::String method { "GET" };
    juce::String url;                          // the full address, query included
    juce::DynamicObject::Ptr jsonBody { new juce::DynamicObject() }; // no properties: no body

    int timeoutMs = 10000;
    bool allowPlainHttpOnLoopback = false;
    // Polled while the request waits; returning true abandons it (its error then says so).
    std::function<bool()> shouldStop;

    // Performs the request, leaves the outcome in this object's response fields and returns a copy.
    WebResponse perform();

    // Whether an address may be asked at all under the rules above.
    static bool isAllowedAddress (const juce::String& address, bool allowPlainHttpOnLoopback);
    // Whether a redirect from `from` to `to` may be followed.
    static bool isAllowedRedirect (const juce::String& from, const juce::String& to);
    // Reads a JSON reply body into json; the error text, empty when it was read.
    static juce::String parseReply (const juce::String& body, juce::var& json);
};
