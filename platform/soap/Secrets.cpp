#include "platform/soap/Secrets.h"
#include <QRegularExpression>

namespace soap {

const QStringList &DefaultMaskedNames()
{
    static const QStringList names{QStringLiteral("Senha"), QStringLiteral("senha"), QStringLiteral("SenhaCertificado"),
                                   QStringLiteral("pHashAut")};
    return names;
}

QString MaskSecrets(const QString &text, const QStringList &names)
{
    QString s = text;
    // http://user:password@host
    static const QRegularExpression userInfo(QStringLiteral("(://[^/?#@\\s:]*:)[^/?#@\\s]*@"));
    s.replace(userInfo, QStringLiteral("\\1***@"));
    if (names.isEmpty())
        return s;
    QStringList quoted;
    for (const QString &n : names)
        quoted << QRegularExpression::escape(n);
    const QString alt = quoted.join(QLatin1Char('|'));
    // <Senha>text</Senha>, with or without a prefix and attributes, not self-closing; the text
    // runs to the next tag and may hold CDATA sections, the last one possibly unterminated.
    const QRegularExpression element(
        QStringLiteral("(<(?:[\\w.-]+:)?(?:%1)(?:\\s[^>]*)?(?<!/)>)(?:<!\\[CDATA\\[(?:(?!\\]\\]>).)*(?:\\]\\]>|\\z)|[^<])*").arg(alt),
        QRegularExpression::DotMatchesEverythingOption);
    s.replace(element, QStringLiteral("\\1***"));
    // Senha=text in form fields and query strings, also inside a quoted URL.
    const QRegularExpression field(QStringLiteral("((?:^|[&?])(?:%1)=)[^&#\\s'\"<>]*").arg(alt));
    s.replace(field, QStringLiteral("\\1***"));
    return s;
}

QByteArray MaskSecrets(const QByteArray &message, const QStringList &names)
{
    return MaskSecrets(QString::fromUtf8(message), names).toUtf8();
}

} // namespace soap
