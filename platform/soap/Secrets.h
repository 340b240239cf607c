#pragma once
// The one place that hides passwords in text meant for people: message logs, URLs in error
// messages, server answers quoted in them.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace soap {

// Element and field names the services use for passwords and authentication hashes.
const QStringList &DefaultMaskedNames();

// Replaces with *** the text of the named elements (CDATA included, also when cut short), the
// values of the named form and query fields, and the password of a URL's user information.
QString MaskSecrets(const QString &text, const QStringList &names = DefaultMaskedNames());
QByteArray MaskSecrets(const QByteArray &message, const QStringList &names = DefaultMaskedNames());

} // namespace soap
