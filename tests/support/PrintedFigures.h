#pragma once
// Figures as the report prints them under a Portuguese (Brazil) locale.
#include <QString>

// A machine figure of the unattended run ("-1234567.5") as the report prints it in pt_BR.
inline QString brazilian(const QString &machine)
{
    QString digits = machine, sign;
    if (digits.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        digits.remove(0, 1);
    }
    const int dot = digits.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? digits : digits.left(dot);
    const QString fraction = dot < 0 ? QString() : QLatin1Char(',') + digits.mid(dot + 1);
    for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char('.'));
    return sign + whole + fraction;
}
