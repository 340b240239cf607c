/*
 * Lets a test call a service proxy with no real service behind it and inspect what was sent. A
 * proxy from proxy() hands its request to CaptureTransport, which stores it in Last and returns
 * Reply; HttpStub receives the same kind of call over a real socket, gathers bytes in read() until
 * the request is complete, then records it and answers in respond(). The answer must be set before
 * the call, because both take it while the call runs. Canon then reduces sent and expected XML to
 * lines that compare as plain text.
 */
#pragma once
// Helpers shared by the SOAP tests: XML canonical form, a capturing transport and a small
// HTTP server on the loopback interface.
#include "platform/soap/Soap.h"
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>

namespace soaptest {

// One line per element ("{ns}name attr=value"), one per non-blank text; namespace
// declarations and prefixes dropped, xsi:type values resolved to {ns}local.
inline QString Canon(const QByteArray &xml)
{
    QXmlStreamReader r(xml);
    QStringList out;
    QList<QXmlStreamNamespaceDeclarations> scopes;
    // A name without a colon gets the empty prefix and so matches the default namespace. Scopes
    // are searched innermost first, because an inner element may bind the same prefix anew.
    auto resolve = [&](const QString &qname) {
        const int colon = qname.indexOf(QLatin1Char(':'));
        const QString prefix = colon < 0 ? QString() : qname.left(colon);
        for (int i = scopes.size() - 1; i >= 0; --i)
            for (const auto &d : scopes[i])
                if (d.prefix() == prefix)
                    return QStringLiteral("{%1}%2").arg(d.namespaceUri().toString(), qname.mid(colon + 1));
        return qname;
    };
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // Pushed even when the element declares nothing, so that removeLast() at the end tag
            // drops the matching scope, and before the attributes, whose xsi:type may use a prefix
            // declared right here.
            scopes.append(r.namespaceDeclarations());
            QStringList attrs;
            for (const auto &a : r.attributes()) {
                QString v = a.value().toString();
                // To the parser a prefix inside a value is plain text; unresolved, x:int and
                // xs:int would differ although both name the same type.
                if (a.name() == QLatin1String("type") && a.namespaceUri() == QLatin1String(soap::Envelope::Xsi))
                    v = resolve(v);
                attrs << QStringLiteral("{%1}%2=%3").arg(a.namespaceUri().toString(), a.name().toString(), v);
            }
            std::sort(attrs.begin(), attrs.end());
            out << QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("{%1}%2").arg(r.namespaceUri().toString(), r.name().toString())
                       + (attrs.isEmpty() ? QString() : QLatin1Char(' ') + attrs.join(QLatin1Char(' ')));
            ++depth;
        } else if (r.isEndElement()) {
            scopes.removeLast();
            --depth;
        } else if (r.isCharacters() && !r.isWhitespace()) {
            out << QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("text:") + r.text().toString();
        }
    }
    if (r.hasError())
        return QStringLiteral("MALFORMED: ") + r.errorString();
    return out.join(QLatin1Char('\n'));
}

// A contract written as a document/literal element, and read back.
template <class C>
QByteArray WriteObj(const QString &ns, const QString &name, C *obj)
{
    C *p = obj;
    return soap::WriteElement(ns, name, &C::TypeInfo, &p);
}

template <class C>
std::unique_ptr<C> ReadObj(const QByteArray &xml, const soap::TReaderLimits &limits = soap::TReaderLimits())
{
    C *p = nullptr;
    soap::ReadElement(xml, &C::TypeInfo, &p, limits);
    return std::unique_ptr<C>(p);
}

// Answers every call with a canned response and keeps what was sent.
class CaptureTransport : public soap::ITransport {
public:
    soap::THttpRequest Last;
    int Calls = 0;
    soap::THttpResponse Reply{200, "text/xml; charset=utf-8", QByteArray()};
    soap::THttpResponse Execute(const soap::THttpRequest &rq, const soap::TEndpoint &) override
    {
        Last = rq;
        ++Calls;
        return Reply;
    }
};

// Owned date-time and decimal objects from their lexical forms.
inline soap::TXSDateTime *dt(const char *text)
{
    auto *d = new soap::TXSDateTime;
    d->SetXSText(QString::fromLatin1(text));
    return d;
}

// Like dt(), this returns a bare pointer: give it to a contract setter or hold it in a unique_ptr.
inline soap::TXSDecimal *dec(const char *text) { return new soap::TXSDecimal(QString::fromLatin1(text)); }

// A proxy whose calls go to a capturing transport.
template <class I>
std::unique_ptr<I> proxy(const std::shared_ptr<CaptureTransport> &t)
{
    auto rio = std::make_shared<soap::TRio>();
    rio->SetTransport(t);
    return soap::GetProxy<I>(QStringLiteral("http://services.invalid/endpoint"), rio);
}

// A one-shot-per-connection HTTP/1.1 server on 127.0.0.1.
class HttpStub : public QObject {
public:
    struct Request {
        QByteArray Method;
        QByteArray Path;
        QHash<QByteArray, QByteArray> Headers;  // lower-case names
        QByteArray Body;
    };
    enum class Mode { Answer, Silent, Drip, Challenge };

    Mode Behaviour = Mode::Answer;
    int Status = 200;
    QByteArray ContentType = "text/xml; charset=utf-8";
    QByteArray Body;
    QList<Request> Requests;

    // Port 0 lets the system pick a free port, which Url() reads back.
    HttpStub() { m_server.listen(QHostAddress::LocalHost, 0); connect(&m_server, &QTcpServer::newConnection, this, &HttpStub::accept); }
    QString Url(const QString &path = QStringLiteral("/service")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

private:
    void accept()
    {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket *s)
    {
        // A request can arrive in several pieces, so bytes pile up per socket and parsing starts
        // over on each signal until the headers and the whole body are there.
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request rq;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        rq.Method = first.value(0);
        rq.Path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                rq.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Without a Content-Length the request ends at the blank line. The 4 below is the length
        // of that CR LF CR LF.
        const int length = rq.Headers.value("content-length", "0").toInt();
        if (buf.size() < end + 4 + length)
            return;
        rq.Body = buf.mid(end + 4, length);
        // buf refers into this hash and is invalid from here on, so the body is copied out first.
        // A further request on the same socket starts with an empty buffer.
        m_buffers.remove(s);
        Requests.append(rq);
        respond(s, rq);
    }

    void respond(QTcpSocket *s, const Request &rq)
    {
        if (Behaviour == Mode::Silent)
            return;
        // The connection stays open and the empty length ends the reply, so a client can repeat
        // the request with credentials on the same socket. Requests then holds both attempts.
        if (Behaviour == Mode::Challenge && !rq.Headers.contains("authorization")) {
            s->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"svc\"\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(Status) + " X\r\nContent-Type: " + ContentType
            + "\r\nContent-Length: " + QByteArray::number(Body.size()) + "\r\nConnection: close\r\n\r\n";
        if (Behaviour == Mode::Drip) {
            // Headers at once, then one byte every 40 ms: alive, but slow.
            s->write(head);
            // A child of the socket, so it dies with it. The lambda keeps its own copy of Body; 25
            // bytes take about one second.
            auto *t = new QTimer(s);
            auto sent = std::make_shared<int>(0);
            connect(t, &QTimer::timeout, s, [s, t, sent, body = Body] {
                if (*sent >= body.size()) { t->stop(); s->disconnectFromHost(); return; }
                s->write(body.mid((*sent)++, 1));
            });
            t->start(40);
            return;
        }
        s->write(head + Body);
        // Qt closes only after the pending bytes are written, so the answer is not cut short.
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace soaptest
