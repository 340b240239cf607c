#pragma once
// Envelopes of the transport-management services written by hand, for the message tests of
// their bindings: requests in the target namespace, responses with the wrapper in SGT.WebService.
#include "SoapTestUtil.h"
#include <QtTest>

namespace soaptest {

// The namespaces in effect for this build (the four bindings share them): pass one binding's
// settings, e.g. TmsNames{WSCargas::Setting_TMS_NAMESPACE, WSCargas::Setting_TMS_DATACONTRACT,
// WSCargas::Setting_TMS_SERIALIZATION}.
struct TmsNames {
    QByteArray Tns;
    QByteArray DataContract;
    QByteArray Serialization;

    QByteArray Dc(const char *name) const { return DataContract + name; }
    QByteArray Arrays() const { return Serialization + "Arrays"; }

    static QByteArray Envelope(const QByteArray &body)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body>" + body + "</s:Body></s:Envelope>";
    }

    // The request element of an operation, its children given in the target namespace.
    QByteArray Request(const char *op, const QByteArray &children) const
    {
        return Envelope(QByteArray("<") + op + " xmlns=\"" + Tns + "\">" + children + "</" + op + ">");
    }

    // A response: <op>Response/<op>Result with the wrapper's members in the SGT.WebService namespace
    // (prefix a:).
    QByteArray Response(const char *op, const QByteArray &members) const
    {
        return Envelope(QByteArray("<") + op + "Response xmlns=\"" + Tns + "\"><" + op + "Result xmlns:a=\"" + Dc("SGT.WebService")
                        + "\">" + members + "</" + op + "Result></" + op + "Response>");
    }
};

template <class I>
std::unique_ptr<I> Captured(const std::shared_ptr<CaptureTransport> &t, const QByteArray &reply)
{
    t->Reply.Body = reply;
    return proxy<I>(t);
}

template <class I>
std::unique_ptr<I> Served(const HttpStub &stub)
{
    auto p = soap::GetProxy<I>(stub.Url());
    p->Rio()->SetTimeouts(5000, 5000);
    return p;
}

// A wrapper of a Boolean payload as the services answer it.
inline const QByteArray kBoolOk = "<a:CodigoMensagem>200</a:CodigoMensagem><a:DataRetorno>15/12/2026 10:00:00</a:DataRetorno>"
                                  "<a:Mensagem i:nil=\"true\"/><a:Objeto>true</a:Objeto><a:Status>true</a:Status>";

} // namespace soaptest

// Line by line, so that a difference names the first element that differs.
#define COMPARE_XML(actual, expected)                                                                                  \
    do {                                                                                                               \
        const QStringList a_ = soaptest::Canon(actual).split(QLatin1Char('\n'));                                       \
        const QStringList e_ = soaptest::Canon(expected).split(QLatin1Char('\n'));                                     \
        for (int i_ = 0; i_ < std::min(a_.size(), e_.size()); ++i_)                                                    \
            QCOMPARE(a_[i_], e_[i_]);                                                                                  \
        QCOMPARE(a_.size(), e_.size());                                                                                \
    } while (0)
