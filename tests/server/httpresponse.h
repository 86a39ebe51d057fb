#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>

// One answer of the test server, with the way it is to be delivered.
struct HttpResponse
{
    enum class Delivery {
        Whole,
        Never,
        SlowChunks,
        CloseMidBody,      // the length announced, half the body, closed
        ChunkedCut,        // chunked, half the body, closed before the last chunk
        CloseDelimitedCut, // no length, no chunking: half the body, closed
        Stall,             // the length announced, stallAfterBytes of the body, then silence
        CloseInHead,       // the status line and the start of a header, then the close
        Endless,           // chunked: the body, then 64 KB chunks for as long as the client reads
        Chunked,           // the whole body in chunks, the last one included
        CloseDelimited,    // the whole body, no length, no chunking, then the close
        Repeated,          // the length announced, the body, then `repeatedPiece` `repeats` times, written as the client reads
        LiveStream
    };

    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers
    Delivery delivery = Delivery::Whole;
    int delayMs = 0;
    int chunkDelayMs = 0;
    bool slowWithLength = false; // SlowChunks: announce the length, send plain pieces
    int stallAfterBytes = 0;    // Delivery::Stall
    qint64 cutAt = -1;          // the cut deliveries: bytes of the body sent before the close (-1: half)
    QByteArray repeatedPiece;   // Delivery::Repeated
    qint64 repeats = 0;
    bool headOnly = false;      // HEAD: headers with the body's length, no body
    QByteArray liveStreamName;  // Delivery::LiveStream: which endless stream to attach

    void addHeader(const QByteArray &name, const QByteArray &value);

    static HttpResponse json(const QJsonObject &object, int status = 200);
    static HttpResponse json(const QJsonArray &array, int status = 200);
    static HttpResponse text(int status, const QByteArray &text);
    static HttpResponse bytes(const QByteArray &body, const QByteArray &contentType);
    // The platform's legacy envelope {"ZelkaVSS": {"Body": body}}.
    static HttpResponse envelope(const QJsonObject &body);
    static QByteArray reasonPhrase(int status);
};
