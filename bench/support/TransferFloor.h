#pragma once

// The floor of any client that reads a store answer before it asks for the next: each URL
// fetched by the HTTP client and parsed by libxml2 alone (with the options of the accessors'
// own parse), one after the other, with no model objects made.

#include "foundation/HttpClient.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QUrl>

#include <libxml/parser.h>

// Seconds of the floor over the URLs; negative when a fetch fails.
inline double transferAndBareParseSeconds(const QStringList &urls)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &url : urls) {
        const zv::HttpResponse response = zv::HttpClient::send(zv::HttpRequest(QUrl(url)));
        if (response.isFailure() || response.statusCode != 200)
            return -1;
        xmlDocPtr doc
            = xmlReadMemory(response.body.constData(), int(response.body.size()), nullptr, nullptr,
                            XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR
                                | XML_PARSE_NOWARNING | XML_PARSE_COMPACT);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    return timer.nsecsElapsed() / 1e9;
}
