/*
 * Performs one blocking HTTP exchange with libcurl and leaves the outcome in the request object's
 * own response fields. Each hop passes the same steps: the address is checked, a fresh handle is
 * set up with the time still left, the callbacks of a per-hop collector gather headers and body,
 * and the status decides between following a redirect and finishing. Only a final reply that names
 * itself JSON is parsed. Address checks and transfers both rely on libcurl's URL parsing.
 */
#include "project/WebRequest.h"
#include "model/JsonText.h"
#include "model/OutsideText.h"

#include <curl/curl.h>
#include <memory>

namespace
{
struct AddressParts
{
    juce::String scheme, host;
    bool valid = false;
};

// Parts stay invalid when libcurl cannot parse the text, which includes an address without a
// scheme, so callers test valid before comparing anything. Lower-casing lets the callers compare
// with plain equality.
AddressParts parseAddress (const juce::String& address)
{
    AddressParts parts;
    std::unique_ptr<CURLU, decltype (&curl_url_cleanup)> handle (curl_url(), &curl_url_cleanup);
    if (handle == nullptr || curl_url_set (handle.get(), CURLUPART_URL, address.toRawUTF8(), 0) != CURLUE_OK)
        return parts;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get (handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
        && curl_url_get (handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK)
    {
        parts.scheme = juce::String (scheme).toLowerCase();
        parts.host = juce::String (host).toLowerCase();
        parts.valid = parts.host.isNotEmpty();
    }
    // Both pointers may still be null here, which curl_free accepts.
    curl_free (scheme);
    curl_free (host);
    return parts;
}

bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

// "application/json" as a whole word of the header value: neither a letter nor a digit on either side.
bool saysJson (const juce::String& contentType)
{
    const juce::String word ("application/json");
    for (int from = contentType.indexOf (word); from >= 0; from = contentType.indexOf (from + 1, word))
    {
        // The start of the text counts as a space, and reading at its end gives a null character,
        // so both edges pass as word ends: "application/json; charset=utf-8" matches,
        // "application/json5" does not.
        const auto before = from > 0 ? contentType[from - 1] : juce::juce_wchar (' ');
        const auto after = contentType[from + word.length()];
        if (! juce::CharacterFunctions::isLetterOrDigit (before) && ! juce::CharacterFunctions::isLetterOrDigit (after))
            return true;
    }
    return false;
}

// Collects one hop's reply through libcurl's C callbacks, which receive this object as their user
// pointer; it must therefore outlive curl_easy_perform.
struct Transfer
{
    juce::MemoryBlock body;
    juce::StringPairArray headers { true };
    const std::function<bool()>* shouldStop = nullptr;
    bool tooLong = false;

    static size_t write (char* data, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<Transfer*> (user);
        const auto bytes = size * count;
        // Checked before appending, so the body never exceeds the limit: with 65,000 bytes held, a
        // further 536 still fit and 537 end the transfer.
        if (self.body.getSize() + bytes > (size_t) WebRequest::maxBodyBytes)
        {
            self.tooLong = true;
            return 0; // ends the transfer with an error
        }
        self.body.append (data, bytes);
        return bytes;
    }

    static size_t header (char* data, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<Transfer*> (user);
        const auto bytes = size * count;
        const auto line = juce::String::fromUTF8 (data, (int) bytes).trim();
        if (line.startsWithIgnoreCase ("HTTP/"))
            self.headers.clear(); // a new reply (after "100 Continue") starts its own header set
        else if (line.containsChar (':'))
            self.headers.set (line.upToFirstOccurrenceOf (":", false, false).trim(),
                              line.fromFirstOccurrenceOf (":", false, false).trim());
        // Any other count would make libcurl fail the transfer, so ignored lines report their full
        // size too.
        return bytes;
    }

    // A nonzero result makes libcurl abort, which perform() then reports like any other failed
    // transfer.
    static int progress (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto& self = *static_cast<Transfer*> (user);
        return (self.shouldStop != nullptr && *self.shouldStop && (*self.shouldStop)()) ? 1 : 0;
    }
};
} // namespace

bool WebRequest::isAllowedAddress (const juce::String& address, bool allowPlainHttpOnLoopback)
{
    const auto parts = parseAddress (address);
    if (! parts.valid)
        return false;
    if (parts.scheme == "https")
        return true;
    return parts.scheme == "http" && allowPlainHttpOnLoopback && isLoopbackHost (parts.host);
}

// Each hop is compared with the one before it, so the host stays the first one along the whole
// chain. Plain HTTP is refused as a target even where loopback is allowed.
bool WebRequest::isAllowedRedirect (const juce::String& from, const juce::String& to)
{
    const auto a = parseAddress (from), b = parseAddress (to);
    return a.valid && b.valid && b.scheme == "https" && a.host == b.host;
}

WebResponse WebRequest::perform()
{
    // A function-local static, so libcurl's global setup runs once even when several threads
    // arrive together.
    static const bool curlReady = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;

    error = {};
    responseHeaders.clear();
    json = juce::var();
    body = {};
    statusCode = 0;

    // One deadline covers all hops: with 10,000 ms allowed and 3,000 spent on a redirect, the next
    // hop gets 7,000.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    const auto postData = jsonBody != nullptr && ! jsonBody->getProperties().isEmpty()
                              ? juce::JSON::toString (juce::var (jsonBody.get()), true)
                              : juce::String();
    auto address = url;

    for (int hop = 0;; ++hop)
    {
        if (! curlReady || ! isAllowedAddress (address, allowPlainHttpOnLoopback))
        {
            error = failedText;
            return *this;
        }

        std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> curl (curl_easy_init(), &curl_easy_cleanup);
        const long remainingMs = (long) (deadline - juce::Time::getMillisecondCounterHiRes());
        // Zero must not reach CURLOPT_TIMEOUT_MS, where it means no time limit.
        if (curl == nullptr || remainingMs <= 0)
        {
            error = failedText;
            return *this;
        }

        Transfer transfer;
        transfer.shouldStop = &shouldStop;
        auto* c = curl.get();
        curl_easy_setopt (c, CURLOPT_URL, address.toRawUTF8());
        curl_easy_setopt (c, CURLOPT_PROTOCOLS_STR, allowPlainHttpOnLoopback ? "https,http" : "https");
        curl_easy_setopt (c, CURLOPT_FOLLOWLOCATION, 0L); // every redirect is checked below
        curl_easy_setopt (c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt (c, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt (c, CURLOPT_TIMEOUT_MS, remainingMs);
        // Keeps libcurl from using signals for timeouts, which is needed when requests run on
        // worker threads.
        curl_easy_setopt (c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (c, CURLOPT_WRITEFUNCTION, &Transfer::write);
        curl_easy_setopt (c, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt (c, CURLOPT_HEADERFUNCTION, &Transfer::header);
        curl_easy_setopt (c, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt (c, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
        curl_easy_setopt (c, CURLOPT_XFERINFODATA, &transfer);
        // The progress callback, and with it shouldStop, is called only while this is off.
        curl_easy_setopt (c, CURLOPT_NOPROGRESS, 0L);

        struct curl_slist* headerList = nullptr;
        for (const auto& key : headers.getAllKeys())
            headerList = curl_slist_append (headerList, (key + ": " + headers[key]).toRawUTF8());
        if (postData.isNotEmpty())
        {
            headerList = curl_slist_append (headerList, "Content-Type: application/json");
            // libcurl keeps the pointer without copying, so postData has to live until the
            // transfer ends.
            curl_easy_setopt (c, CURLOPT_POSTFIELDS, postData.toRawUTF8());
        }
        curl_easy_setopt (c, CURLOPT_HTTPHEADER, headerList);
        if (method != (postData.isNotEmpty() ? "POST" : "GET"))
            curl_easy_setopt (c, CURLOPT_CUSTOMREQUEST, method.toRawUTF8());

        const auto result = curl_easy_perform (c);
        // The handle refers to the list during the transfer, so it is freed only afterwards.
        curl_slist_free_all (headerList);

        long code = 0;
        curl_easy_getinfo (c, CURLINFO_RESPONSE_CODE, &code);
        if (result != CURLE_OK)
        {
            error = failedText;
            statusCode = (int) code;
            return *this;
        }

        statusCode = (int) code;
        responseHeaders = transfer.headers;

        if (statusCode >= 300 && statusCode < 400)
        {
            char* target = nullptr;
            curl_easy_getinfo (c, CURLINFO_REDIRECT_URL, &target);
            const juce::String next (target);
            // Hops count from 0, so five redirects are followed and a sixth is refused. A 3xx
            // without a target, such as 304, ends here as well.
            if (target == nullptr || hop >= maxRedirects || ! isAllowedRedirect (address, next))
            {
                error = "Redirect refused: " + (next.isEmpty() ? juce::String ("no target") : next);
                return *this;
            }
            address = next;
            continue;
        }

        // A 404 or 500 also arrives here with an empty error, so callers have to look at
        // statusCode.
        body = OutsideText::fromUtf8 (transfer.body.getData(), transfer.body.getSize());
        if (saysJson (responseHeaders.getValue ("Content-Type", "undefined")))
            error = parseReply (body, json);
        return *this;
    }
}

juce::String WebRequest::parseReply (const juce::String& body, juce::var& json)
{
    return JsonText::parse (body, json, maxReplyNesting).getErrorMessage();
}
