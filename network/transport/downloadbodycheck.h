#pragma once

#include <QByteArray>
#include <QString>

// Judges whether the body of a download is the file asked for, which alone may replace a
// file of that name: a success status, every announced byte written, and no error
// document in its place (a server may answer an error with status 200 and a JSON text).
// The transport hands it the reply's head and each piece of the body as it comes, and
// asks for the verdict at the end.
class DownloadBodyCheck
{
public:
    enum class Verdict {
        Complete,         // the file, whole
        Incomplete,       // other than the announced number of bytes written
        ErrorDocument,    // a text, JSON or XML document in place of the file
        UnexpectedStatus, // no success status
    };

    // The reply's head as far as it is known: the status (0 before the head came), the
    // Content-Type and the Content-Length (-1 when none was announced).
    void takeHead(int status, const QByteArray &contentType, qint64 announcedLength);

    // Whether the body belongs in the file: one of a success status that is not typed as
    // a document. A document without a type shows by its start, at the verdict.
    bool bodyGoesToFile() const;

    // A piece of the body, in order, and how many of its bytes went into the file.
    void takeBody(const QByteArray &piece, qint64 written);

    Verdict verdict() const;

    // The start of the body where it names what the server answered in place of the
    // file (an error document, the body of an error status); empty otherwise.
    QByteArray errorBody() const;

    static QString textOf(Verdict verdict);

private:
    bool isSuccess() const;
    bool isDocument() const;

    int m_status = 0;
    QByteArray m_contentType;
    qint64 m_announced = -1;
    qint64 m_written = 0;
    QByteArray m_start; // the first bytes of the body, as much as an error text needs
};
